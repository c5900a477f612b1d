// Huffman tables in the forms that the entropy decoders look codes up in.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "jpeg/state/frame.h"

namespace nalvo::jpeg {

// A whole coefficient from one look-up. Its code and value bits, read together as one number and
// added to `bias`, give the sign-extended value.
struct CoefficientCode {
  // `advance` of a symbol that ends the block; its run length is added.
  static constexpr uint32_t kEndOfBlock = 64;

  uint32_t packed = 0;  // 0: the symbol is too long for the table

  static constexpr CoefficientCode make(uint32_t bitCount, uint32_t advance, uint32_t bias) {
    return {bitCount | advance << 8 | bias << 16};
  }
  uint32_t bitCount() const { return packed & 63; }
  uint32_t advance() const { return packed >> 8 & 0xFF; }  // zigzag positions: the run plus one
  uint32_t bias() const { return packed >> 16; }
};

struct DerivedTbl {
  static constexpr uint32_t kLookaheadBits = 8;
  static constexpr uint32_t kLongCode = (kLookaheadBits + 1) << 8;
  static constexpr uint32_t kCoefficientBits = 11;
  static constexpr uint32_t kLongestCoefficient = 18;  // bits: three fit into one refill

  std::array<CoefficientCode, 1 << kCoefficientBits> coefficients;
  std::array<uint16_t, 1 << kLookaheadBits> lookahead;  // length << 8 | symbol, or kLongCode
  std::array<int32_t, 18> maxCode;                      // by length; -1 where there is none
  std::array<int32_t, 18> valueOffset;                  // from a code to its place in the symbols
  HuffTable source;

  std::unique_ptr<DerivedTbl> older;  // the tables of one decoder form a list
};

// For the next 12 bits, the run of whole AC symbols that starts there: positions << 8 | bits, or 0
// when the first code is longer. The value bits of the last symbol may lie beyond the 12.
struct AcSkipTbl {
  static constexpr uint32_t kBits = 12;
  static constexpr uint32_t kEndOfBlock = 128;  // the positions that an end of block counts for

  static constexpr uint32_t positionsOf(uint32_t entry) { return entry >> 8; }
  // Masked like a shift count, which the processor then does for free.
  static constexpr uint32_t bitsOf(uint32_t entry) { return entry & 63; }

  std::array<uint16_t, 1 << kBits> entries;
};

// The derived tables by table number. They may belong to another decoder, which outlives this one.
struct DerivedTables {
  std::array<const DerivedTbl*, kTableSlots> dc{};
  std::array<const DerivedTbl*, kTableSlots> ac{};
  std::array<const AcSkipTbl*, kTableSlots> acSkip{};
};

// Owns every table that one decoder derived. None changes or goes before the decoder does.
struct DerivedTableStore {
  std::unique_ptr<DerivedTbl> newest;
  std::array<std::unique_ptr<AcSkipTbl>, kTableSlots> acSkip;
};

}  // namespace nalvo::jpeg
