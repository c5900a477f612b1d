// The reader of entropy-coded data. It looks ahead freely: at a marker or the end of the source it
// supplies zero bits, and only after an MCU does it ask whether any of those were used.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "jpeg/entropy/huffman.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// What follows an MCU that ran into a marker.
enum class AtMarker : bool {
  GoGray,     // no more is read before the next restart
  ReadZeros,  // in a scan without restarts, and while much of the source follows, zero bits are
              // decoded on and on: the pixels that callers have always had from such files
};

// Brings the decoder's cursor to at least kRefillBits, byte by byte.
void refillCarefully(JpegInfo& jpeg);

// Deals with the zero bits in the decoder's cursor after an MCU. False when the MCU took some of
// them and the source had ended, not a marker.
[[nodiscard]] bool settlePadding(JpegInfo& jpeg, AtMarker rule);

// Drops the buffered bits and reads up to the next marker, which becomes the pending one. False
// when the source ends first.
[[nodiscard]] bool readToMarker(JpegInfo& jpeg);

// Drops the buffered bits.
void dropBits(EntropyRecord& entropy);

struct Coefficient {
  int16_t value;     // 0 for a run of sixteen zeros and for an end of block
  uint32_t advance;  // see CoefficientCode
};

// Holds the decoder's cursor in registers for as long as it lives.
class BitReader {
 public:
  static constexpr uint32_t kRefillBits = 56;
  static constexpr uint32_t kCoefficientsPerRefill = kRefillBits / DerivedTbl::kLongestCoefficient;

  explicit BitReader(JpegInfo& jpeg) : jpeg_(jpeg), cursor_(jpeg.entropy.cursor) {}
  [[gnu::always_inline]] ~BitReader() { jpeg_.entropy.cursor = cursor_; }
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;

  // Makes sure of kRefillBits bits. How many bytes that takes is not a branch: eight are
  // loaded, and those that do not fit in whole are loaded again next time.
  [[gnu::always_inline]] void refill() {
    const auto bytes = static_cast<ptrdiff_t>((cursor_.count ^ 63) / 8);
    if (bytes < cursor_.plainEnd - cursor_.next) [[likely]] {
      cursor_.bits |= loadBe64(cursor_.next) >> cursor_.count;
      cursor_.next += bytes;
      cursor_.count |= kRefillBits;
    } else {
      jpeg_.entropy.cursor = cursor_;
      refillCarefully(jpeg_);
      cursor_ = jpeg_.entropy.cursor;
    }
  }

  // For 1 to 32 bits. Only the low six bits of `count` are read, so a packed code may be passed.
  [[gnu::always_inline]] uint64_t peek(uint32_t count) const {
    return cursor_.bits >> (-count & 63);
  }

  [[gnu::always_inline]] void drop(uint32_t count) {
    cursor_.bits <<= count;
    cursor_.count -= count;
  }

  // For 0 to 32 bits.
  [[gnu::always_inline]] uint32_t take(uint32_t count) {
    const uint32_t value = cursor_.bits >> 1 >> (63 - count);
    drop(count);
    return value;
  }

  // Takes up to 17 bits.
  [[gnu::always_inline]] Symbol takeSymbol(const DerivedTbl& table) {
    const Symbol symbol = findSymbol(table, cursor_.bits);
    drop(symbol.codeLength);
    return symbol;
  }

  // A symbol and its value. One refill lasts for kCoefficientsPerRefill of these.
  [[gnu::always_inline]] Coefficient takeCoefficient(const DerivedTbl& table) {
    const CoefficientCode code = table.coefficients[peek(DerivedTbl::kCoefficientBits)];
    if (code.packed != 0) [[likely]] {
      return takeCoded(code);
    }
    refill();
    const Coefficient coefficient = takeCoded(findLongCoefficient(table, cursor_.bits));
    refill();
    return coefficient;
  }

  // To be called after every MCU. False when it read beyond the end of the source.
  [[nodiscard, gnu::always_inline]] bool endMcu(AtMarker rule) {
    if (jpeg_.entropy.window.padding == 0) [[likely]] {
      return true;
    }
    jpeg_.entropy.cursor = cursor_;
    const bool ok = settlePadding(jpeg_, rule);
    cursor_ = jpeg_.entropy.cursor;
    return ok;
  }

 private:
  [[gnu::always_inline]] Coefficient takeCoded(CoefficientCode code) {
    const auto value = static_cast<int16_t>(peek(code.packed) + code.bias());
    drop(code.bitCount());
    return {value, code.advance()};
  }

  JpegInfo& jpeg_;
  BitCursor cursor_;
};

// The bits of a caller who reads symbols by hand, at the low end of the buffer.
struct BitReaderState {
  uint32_t bitBuffer = 0;
  int32_t bitCount = 0;
  JpegInfo* jpeg = nullptr;
};

// Adds whole bytes to `bitBuffer` until it has 25 bits or a marker or the end of the source
// follows. If it then has fewer than `needed`, zeros are added after a marker and the decoder is
// out of data. The result goes to `state`. Returns 1, or 0 when the source ends short of `needed`.
NALVO_EXPORT int DRUVJ_ReadBits(BitReaderState* state, uint32_t bitBuffer, int32_t bitCount,
                                int32_t needed);

// The next symbol, whose code has at least `minLength` bits; -1 when the source ends inside it.
NALVO_EXPORT int32_t DRUVJ_DecodeHuffMan(BitReaderState* state, uint32_t bitBuffer,
                                         int32_t bitCount, const DerivedTbl* table,
                                         int32_t minLength);

}  // namespace nalvo::jpeg
