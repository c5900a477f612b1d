// Files that other programs wrote: each matches its reference or is refused for a known reason.
#include <bit>
#include <cstring>
#include <fstream>
#include <set>

#include "core/bytes.h"
#include "formats/job_decoding.h"
#include "formats/png_decoding.h"
#include "nalvo/bmp.h"
#include "nalvo/gif.h"

namespace nalvo::test {
namespace {

using Names = std::set<std::string>;

TEST(FormatCorpus, PngMatchesLibpngWholeAndByRegion) {
  SKIP_WITHOUT_CORPUS();
  Names shownDespiteDamage;
  for (const std::string& path : corpusFiles("png", ".png")) {
    SCOPED_TRACE(path);
    const Bytes file = readFile(path);
    if (fileName(path).starts_with('x')) {
      if (!decodePng(file, 32, 32).empty() || indexPng(file)) {
        shownDespiteDamage.insert(fileName(path));
      }
      continue;
    }
    const auto [width, height, expected] = expectedPicture(file);
    EXPECT_TRUE(bytesMatch(decodePng(file, width, height), expected));
    EXPECT_TRUE(bytesMatch(decodePngRegion(indexPng(file), 0, 0, width, height), expected));
  }
  // Only the CRC after its last row is wrong.
  EXPECT_EQ(shownDespiteDamage, Names{"xcsn0g01.png"});
}

// The frames that a file's description names, under our rules for colours.
std::vector<Bytes> referenceFrames(const std::string& gifPath) {
  std::vector<Bytes> frames;
  std::ifstream description(gifPath.substr(0, gifPath.size() - 3) + "conf");
  for (std::string line; std::getline(description, line);) {
    if (!line.starts_with("pixels = ")) continue;
    Bytes& frame = frames.emplace_back(readFile(corpusPath("gif/" + line.substr(9))));
    for (size_t i = 0; i < frame.size(); i += 4) frame[i] &= 0xFE;
  }
  return frames;
}

// Nothing when a frame fails.
std::vector<Bytes> play(const Bytes& file) {
  constexpr uint32_t kLargestSide = 1000;
  const uint32_t width = std::clamp<uint32_t>(loadLe16(&file[6]), 1, kLargestSide);
  const uint32_t height = std::clamp<uint32_t>(loadLe16(&file[8]), 1, kLargestSide);
  const Source source(file);
  std::vector<Bytes> frames;
  int result = NALVO_GIF_MORE_FRAMES;
  while (result == NALVO_GIF_MORE_FRAMES) {
    Bytes& frame = frames.emplace_back(width * height * 4);
    result = NALVODRUVI_DecodeAGIF(source.job(), frame.data(), width, height);
    for (size_t i = 0; i < frame.size(); i += 4) {
      if (frame[i + 3] == 0) std::fill_n(&frame[i], 3, 0);
    }
  }
  NALVODRUVI_DeleteGIFInfo(source.job());
  return result == NALVO_GIF_LAST_FRAME ? frames : std::vector<Bytes>();
}

TEST(FormatCorpus, GifShowsTheReferenceFrames) {
  SKIP_WITHOUT_CORPUS();
  Names refused;
  Names different;
  for (const std::string& path : corpusFiles("gif", ".gif")) {
    const std::vector<Bytes> frames = play(readFile(path));
    if (frames.empty()) {
      refused.insert(fileName(path));
      continue;
    }
    // The references merge images that have no delay between them, so ours may be more.
    auto next = frames.begin();
    for (const Bytes& expected : referenceFrames(path)) {
      next = std::find(next, frames.end(), expected);
    }
    if (next == frames.end()) different.insert(fileName(path));
  }
  // A side of 0 or above 30000, no image at all, an undefined code or a code size above 11.
  EXPECT_EQ(refused, (Names{"image-zero-height.gif", "image-zero-size.gif", "image-zero-width.gif",
                            "zero-height.gif", "zero-size.gif", "zero-width.gif", "max-height.gif",
                            "max-size.gif", "max-width.gif", "no-data.gif", "invalid-code.gif",
                            "overflow-codes-max.gif", "overflow-codes.gif"}));
  EXPECT_EQ(different, Names{});
}

// Nothing on refusal.
Bytes decodeCorpusBmp(const std::string& name, uint32_t width, uint32_t height) {
  const Bytes file = readFile(corpusPath("bmp/" + name + ".bmp"));
  return decodeWith(NALVODRUVI_DecodeBMP, file, {width, height});
}

// The small files all hold one picture, so each must show it as well as its depth allows.
TEST(FormatCorpus, BmpVariantsShowTheSamePicture) {
  SKIP_WITHOUT_CORPUS();
  const Bytes expected = decodeCorpusBmp("Info_R8_G8_B8", 6, 6);
  ASSERT_FALSE(expected.empty());
  const std::pair<std::string, int> tolerances[] = {
      {"Info_4_Bit", 0},       {"Info_8_Bit", 0},        {"Info_R8_G8_B8", 0},
      {"Info_A8_R8_G8_B8", 0}, {"Info_X1_R5_G5_B5", 11}, {"V3_A1_R5_G5_B5", 11},
      {"V3_R5_G6_B5", 11},     {"V3_A4_R4_G4_B4", 23},   {"V3_X4_R4_G4_B4", 23}};
  for (const auto& [name, tolerance] : tolerances) {
    for (const std::string& variant : {name, name + "_Top_Down"}) {
      EXPECT_TRUE(bytesMatch(decodeCorpusBmp(variant, 6, 6), expected, tolerance)) << variant;
    }
  }
  // Its masks put the unused byte first.
  EXPECT_EQ(decodeCorpusBmp("V3_X8_R8_G8_B8", 6, 6), Bytes());
}

// A plain reading of an uncompressed file, with each channel taken from its mask: the top bits of
// a narrow channel, the fourth byte of a 32-bit pixel left out.
Picture plainBmp(const Bytes& file) {
  const uint32_t headerSize = loadLe32(&file[14]);
  const bool core = headerSize == 12;
  const uint32_t width = core ? loadLe16(&file[18]) : loadLe32(&file[18]);
  const auto storedHeight = static_cast<int32_t>(core ? loadLe16(&file[20]) : loadLe32(&file[22]));
  const uint32_t height = std::abs(storedHeight);
  const uint32_t bits = loadLe16(&file[core ? 24 : 28]);
  const bool hasMasks = !core && loadLe32(&file[30]) == 3;
  std::array<uint32_t, 3> masks{0xFF0000, 0xFF00, 0xFF};
  if (bits == 16) masks = {0x7C00, 0x3E0, 0x1F};
  if (hasMasks) masks = {loadLe32(&file[54]), loadLe32(&file[58]), loadLe32(&file[62])};
  const uint32_t entrySize = core ? 3 : 4;
  const uint32_t paletteStart = 14 + headerSize;
  const uint32_t paletteCount = (loadLe32(&file[10]) - paletteStart) / entrySize;
  const size_t rowBytes = (size_t{width} * bits + 31) / 32 * 4;

  const auto channel = [](uint32_t pixel, uint32_t mask) {
    const int width = std::popcount(mask);
    const uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    return static_cast<uint8_t>(width < 8 ? value << (8 - width) : value >> (width - 8));
  };
  return paint(width, height, [&](uint32_t x, uint32_t y) -> Pixel {
    const uint32_t storedRow = storedHeight < 0 ? y : height - 1 - y;
    const uint8_t* row = &file.at(loadLe32(&file[10]) + storedRow * rowBytes);
    if (bits <= 8) {
      const uint32_t index = row[x * bits / 8] >> (8 - bits - x * bits % 8) & ((1 << bits) - 1);
      if (index >= paletteCount) return {0, 0, 0, 255};
      const uint8_t* entry = &file[paletteStart + index * entrySize];
      return {entry[2], entry[1], entry[0], 255};
    }
    uint32_t pixel = 0;
    std::memcpy(&pixel, row + x * bits / 8, bits / 8);
    return {channel(pixel, masks[0]), channel(pixel, masks[1]), channel(pixel, masks[2]), 255};
  });
}

// Every file is read as the plain reading shows it, or refused for masks that we do not decode.
TEST(FormatCorpus, BmpFilesMatchAPlainReading) {
  SKIP_WITHOUT_CORPUS();
  Names refused;
  for (const std::string& path : corpusFiles("bmp", ".bmp")) {
    SCOPED_TRACE(path);
    const Bytes file = readFile(path);
    const Picture expected = plainBmp(file);
    const Bytes decoded = decodeWith(NALVODRUVI_DecodeBMP, file, {expected.width, expected.height});
    if (decoded.empty()) {
      refused.insert(fileName(path));
      continue;
    }
    EXPECT_TRUE(bytesMatch(decoded, expected.rgba));
  }
  EXPECT_EQ(refused, (Names{"V3_X8_R8_G8_B8.bmp", "V3_X8_R8_G8_B8_Top_Down.bmp"}));
}

// Every length from 1 up to 4 KiB, and 64 more across a larger file.
std::vector<size_t> cutLengths(size_t size) {
  std::vector<size_t> lengths;
  for (size_t length = 1; length < std::min<size_t>(size, 4096); ++length)
    lengths.push_back(length);
  for (size_t length = 4096; length < size; length += std::max<size_t>(size / 64, 1)) {
    lengths.push_back(length);
  }
  return lengths;
}

// Only that the decoders end, which the sanitizers watch. What they show is tested elsewhere.
TEST(FormatCorpus, EveryCutEndsCleanly) {
  SKIP_WITHOUT_CORPUS();
  constexpr uint32_t kLargestSide = 1024;
  for (const std::string& path : corpusFiles("png", ".png")) {
    const Bytes file = readFile(path);
    for (const size_t length : cutLengths(file.size())) {
      const Bytes cut(file.begin(), file.begin() + length);
      const bool hasHeader = length >= 24;
      const uint32_t width = hasHeader ? std::clamp(loadBe32(&cut[16]), 1u, kLargestSide) : 32;
      const uint32_t height = hasHeader ? std::clamp(loadBe32(&cut[20]), 1u, kLargestSide) : 32;
      decodePng(cut, width, height);
      decodePng(cut, std::max(width / 3, 1u), std::max(height / 3, 1u), 3);
      if (const formats::png::TileIndexPtr index = indexPng(cut)) {
        decodePngRegion(index, 0, 0, width, height);
      }
    }
  }
  for (const std::string& path : corpusFiles("gif", ".gif")) {
    const Bytes file = readFile(path);
    for (const size_t length : cutLengths(file.size())) {
      if (length >= 10) play(Bytes(file.begin(), file.begin() + length));
    }
  }
  for (const std::string& path : corpusFiles("bmp", ".bmp")) {
    const Bytes file = readFile(path);
    const Picture whole = plainBmp(file);
    for (const size_t length : cutLengths(file.size())) {
      const Bytes cut(file.begin(), file.begin() + length);
      decodeWith(NALVODRUVI_DecodeBMP, cut, {whole.width, whole.height});
      decodeWith(NALVODRUVI_DecodeBMP, cut, {whole.width / 2 + 1, whole.height / 3 + 1});
    }
  }
}

}  // namespace
}  // namespace nalvo::test
