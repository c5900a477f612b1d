// Reading text fields.
#include "dng/container/text_tags.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace nalvo::dng {
namespace {

using namespace std::string_view_literals;

// Callers see 255 bytes of a text at most. Without a bound, hundreds of directories could each
// hold copies of one text as large as the file.
constexpr uint32_t kMaxTextSize = 1 << 16;

std::string readBytes(NalvoDngStream& stream, uint32_t count) {
  // Some writers give a missing text the count -1.
  if (count == 0 || count == UINT32_MAX) return {};
  // The whole count must be there, even though only the first kMaxTextSize bytes are kept.
  stream.requireBytes(count);
  std::string bytes(std::min(count, kMaxTextSize), '\0');
  stream.GET(bytes.data(), bytes.size());
  // The stream still ends behind the field: of 70000 bytes, 65536 are read and 4464 skipped.
  stream.mPosition += count - bytes.size();
  return bytes;
}

// Without a NUL, find gives npos and the whole view remains.
std::string_view beforeNul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

bool isPrintableAscii(std::string_view text) {
  return std::ranges::all_of(text, [](uint8_t byte) { return byte >= ' ' && byte <= '~'; });
}

}  // namespace

void ParseStringTag(NalvoDngStream& stream, uint32_t count, std::string& text) {
  text = beforeNul(readBytes(stream, count));
}

void ParseDualStringTag(NalvoDngStream& stream, uint32_t count, std::string& first,
                        std::string& second) {
  const std::string bytes = readBytes(stream, count);
  first = beforeNul(bytes);
  if (bytes.empty()) second.clear();
  // The split is the first NUL after a non-NUL byte, with at least one byte behind it. "A", NUL,
  // "B" gives "B", while "A", NUL ends the loop without touching the second text.
  for (size_t i = 0; i + 2 < bytes.size(); ++i) {
    if (bytes[i] != '\0' && bytes[i + 1] == '\0') {
      second = beforeNul(std::string_view(bytes).substr(i + 2));
      return;
    }
  }
}

void ParseEncodedStringTag(NalvoDngStream& stream, uint32_t count, std::string& text) {
  constexpr uint32_t kCodeSize = 8;
  // A shorter field cannot hold the code, and the subtraction below would wrap.
  if (count < kCodeSize) {
    text.clear();
    return;
  }
  std::string code = readBytes(stream, kCodeSize);
  // Codes are compared in capitals, so "Ascii" is recognised too.
  for (char& letter : code) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  }
  if (code == "UNICODE\0"sv) return;

  ParseStringTag(stream, count - kCodeSize, text);
  const bool isKnownCode = code == "ASCII\0\0\0"sv || code == "JIS\0\0\0\0\0"sv;
  // The test sees only the text before its first NUL, so padding behind it does no harm.
  if (!isKnownCode && !isPrintableAscii(text)) text.clear();
}

char* convertString2Char(char* destination, const std::string* text) {
  std::memcpy(destination, text->c_str(), text->size() + 1);
  return destination;
}

}  // namespace nalvo::dng
