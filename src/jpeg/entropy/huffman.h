// Deriving decoding tables from a DHT table, and finding a code in them.
#pragma once

#include <array>
#include <cstdint>

#include "jpeg/state/jpeg_info.h"
#include "jpeg/state/standard_tables.h"

namespace nalvo::jpeg {

enum class TableClass : int32_t { Ac = 0, Dc = 1 };

// Points `*slot` at the decoding table of that class and number, deriving a new one unless it holds
// the right one already. Where the decode passes over coefficients, an AC table of a sequential
// frame also gets its AcSkipTbl. Returns 1, or 0 for a malformed table or no memory. A missing
// table is a failure only in a sequential frame, and never for the second form.
NALVO_EXPORT int DRUVJ_PrepareDerivedTbl(JpegInfo* jpeg, TableClass tableClass, uint32_t number,
                                         const DerivedTbl** slot, EntropyRecord* entropy);
NALVO_EXPORT int DRUVJ_P_PrepareDerivedTbl(JpegInfo* jpeg, TableClass tableClass, uint32_t number,
                                           const DerivedTbl** slot, EntropyRecord* entropy);

// The smallest positive value of each size; the bit patterns below it stand for negative ones.
NALVO_EXPORT const int32_t DRUVJ_HUFF_EXTEND_TEST[16];

// The natural position of each zigzag position. A run that overshoots the block lands on 63.
NALVO_EXPORT const std::array<uint8_t, 80> DRUVJ_NATURAL_ORDER;

constexpr uint32_t kLastPosition = kBlockArea - 1;
constexpr uint32_t kLongestCode = 16;

template <size_t kSize>
constexpr std::array<uint8_t, kSize> paddedNaturalOrder() {
  std::array<uint8_t, kSize> order{};
  for (size_t i = 0; i < kSize; ++i) order[i] = i < kBlockArea ? kNaturalOrder[i] : kLastPosition;
  return order;
}

// A symbol is the count of zeros before a coefficient and the size of its value, a nibble each.
struct Symbol {
  static constexpr uint32_t kLongestRun = 15;

  uint32_t value;
  uint32_t codeLength;

  uint32_t run() const { return value >> 4; }
  uint32_t size() const { return value & 0xF; }
  bool endsBlock() const { return size() == 0 && run() != kLongestRun; }
};

// The symbol whose code of at least `minLength` bits leads `bits`. Where no code does, it is symbol
// 0 with a length of 17.
Symbol searchSymbol(const DerivedTbl& table, uint64_t bits, uint32_t minLength);

inline Symbol findSymbol(const DerivedTbl& table, uint64_t bits) {
  const uint32_t entry = table.lookahead[bits >> (64 - DerivedTbl::kLookaheadBits)];
  if (entry == DerivedTbl::kLongCode) [[unlikely]] {
    return searchSymbol(table, bits, DerivedTbl::kLookaheadBits + 1);
  }
  return {entry & 0xFF, entry >> 8};
}

// What the coefficient table would say about `bits` if it were wide enough.
CoefficientCode findLongCoefficient(const DerivedTbl& table, uint64_t bits);

}  // namespace nalvo::jpeg
