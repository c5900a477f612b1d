// The LZW decoder and the operations on its string table, together so that they inline.
#include "formats/gif/lzw.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"
#include "formats/gif/rows.h"

using namespace nalvo::formats::gif;

int DRUVI_InitializeTransTBL(uint32_t minimumCodeSize, StringTable* table) {
  if (minimumCodeSize >= kMaxCodeSize) return 0;
  std::ranges::fill(table->length, 0);
  for (uint32_t root = 0; root < 1u << minimumCodeSize; ++root) {
    table->length[root] = 1;
    table->suffix[root] = static_cast<uint8_t>(root);
  }
  return 1;
}

void DRUVI_AddToTranslationTable(uint32_t prefix, uint8_t suffix, uint32_t code,
                                 StringTable* table) {
  if (code >= kCodeCount || prefix >= kCodeCount) return;
  table->prefix[code] = prefix;
  table->length[code] = table->length[prefix] + 1;
  table->suffix[code] = suffix;
}

uint8_t DRUVI_TranslateCode(uint32_t code, const StringTable* table, uint8_t* line, size_t position,
                            size_t lineSize, int32_t* error) {
  const size_t length = code < kCodeCount ? table->length[code] : 0;
  if (length == 0 || position + length > lineSize) {
    *error = -1;
    return 0;
  }
  // The chain of prefixes leads from the last index back to the first.
  for (size_t i = length - 1; i > 0; --i) {
    line[position + i] = table->suffix[code];
    code = table->prefix[code];
  }
  return line[position] = table->suffix[code];
}

void DRUVI_WriteCharacter(uint8_t value, size_t position, uint8_t* line) { line[position] = value; }

namespace {

enum class Progress { More, Finished, Failed };

// Turns codes into indices in the line buffer, and hands on each row that they complete.
class Decompressor {
 public:
  Decompressor(GIFInfo& gif, uint8_t* firstPixel)
      : gif_(gif),
        table_(*gif.strings),
        line_(gif.line.data()),
        lineSize_(gif.line.size()),
        firstPixel_(firstPixel),
        width_(gif.frame.size.width),
        rowsLeft_(gif.frame.size.height),
        clearCode_(1u << gif.frame.minimumCodeSize) {
    clear();
  }

  Progress feed(const uint8_t* bytes, size_t count) {
    const uint8_t* end = bytes + count;
    for (;;) {
      if (bitCount_ < codeSize_ && !refill(bytes, end)) return Progress::More;
      const uint32_t code = bits_ & ((1u << codeSize_) - 1);
      bits_ >>= codeSize_;
      bitCount_ -= codeSize_;

      if (code == clearCode_) {
        clear();
        continue;
      }
      if (code == endCode()) return Progress::Finished;
      if (!appendString(code)) return Progress::Failed;
      if (!writeRows()) return Progress::Finished;
    }
  }

 private:
  static constexpr uint32_t kNoCode = UINT32_MAX;

  uint32_t endCode() const { return clearCode_ + 1; }

  // The old strings need no wiping, since no code past `nextCode_` is let through.
  void clear() {
    codeSize_ = gif_.frame.minimumCodeSize + 1;
    nextCode_ = endCode() + 1;
    previous_ = kNoCode;
  }

  // Returns whether a whole code is at hand. Codes are packed from the lowest bit up.
  bool refill(const uint8_t*& bytes, const uint8_t* end) {
    if (end - bytes >= 4) {
      bits_ |= uint64_t{nalvo::loadLe32(bytes)} << bitCount_;
      bytes += 4;
      bitCount_ += 32;
    } else {
      for (; bytes != end; bitCount_ += 8) bits_ |= uint64_t{*bytes++} << bitCount_;
    }
    return bitCount_ >= codeSize_;
  }

  bool appendString(uint32_t code) {
    // The code that is about to be defined stands for the previous string and its own first index.
    const bool isNew = code == nextCode_;
    if (code > nextCode_) return false;
    const uint32_t known = isNew ? previous_ : code;
    int32_t error = 0;
    const uint8_t first = DRUVI_TranslateCode(known, &table_, line_, filled_, lineSize_, &error);
    if (error != 0) return false;
    filled_ += table_.length[known];
    if (isNew) DRUVI_WriteCharacter(first, filled_++, line_);

    if (previous_ != kNoCode && nextCode_ < kCodeCount) {
      DRUVI_AddToTranslationTable(previous_, first, nextCode_++, &table_);
    }
    if (nextCode_ >> codeSize_ != 0 && codeSize_ < kMaxCodeSize) ++codeSize_;
    previous_ = code;
    return true;
  }

  // One string can complete many rows of a narrow frame. Returns whether rows remain.
  bool writeRows() {
    while (filled_ >= width_) {
      DRUVI_WriteTheLine(&gif_, firstPixel_);
      if (--rowsLeft_ == 0) return false;
      filled_ -= width_;
      std::memmove(line_, line_ + width_, filled_);
    }
    return true;
  }

  GIFInfo& gif_;
  StringTable& table_;
  uint8_t* line_;
  size_t lineSize_;
  uint8_t* firstPixel_;
  uint32_t width_;
  uint32_t rowsLeft_;
  uint32_t clearCode_;
  uint32_t codeSize_ = 0;
  uint32_t nextCode_ = 0;
  uint32_t previous_ = kNoCode;
  size_t filled_ = 0;
  uint64_t bits_ = 0;
  uint32_t bitCount_ = 0;
};

// Inlined whole, the decompressor lives in registers, where stores to the line cannot alias it.
[[gnu::flatten]] bool decodeSubBlocks(IOHandle& io, GIFInfo& gif, uint8_t* firstPixel) {
  GIFDecoderInfo& window = gif.window;
  Decompressor decompressor(gif, firstPixel);
  for (;;) {
    const uint8_t* lengthByte = window.take(1);
    if (!lengthByte) return false;
    const uint32_t length = *lengthByte;
    if (length == 0) {
      gif.cursor = Cursor::BetweenBlocks;
      return true;
    }
    const uint8_t* bytes = window.take(length);
    // A file that was cut inside a sub-block still shows its rows so far, if it got to any.
    if (!bytes) {
      return window.available > 0 && io.position >= io.size && gif.output.rowsWritten > 0;
    }
    const Progress progress = decompressor.feed(bytes, length);
    if (progress != Progress::More) return progress == Progress::Finished;
  }
}

}  // namespace

int DRUVI_DecodeGIFImage(IOHandle* io, GIFInfo* gif, uint8_t* firstPixel) {
  const Frame& frame = gif->frame;
  if (gif->cursor != Cursor::BeforeImageData || frame.size.empty()) return 0;
  gif->cursor = Cursor::InsideImageData;

  const size_t lineSize = std::max(gif->screen.width, frame.size.width) + kCodeCount;
  if (gif->line.size() < lineSize && !gif->line.allocateZeroed(lineSize)) return 0;
  if (!DRUVI_InitializeTransTBL(frame.minimumCodeSize, gif->strings.get())) return 0;
  gif->rows = RowOrder(frame.size.height, frame.interlaced);
  gif->output.rowsWritten = 0;
  return decodeSubBlocks(*io, *gif, firstPixel);
}
