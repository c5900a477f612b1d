// What each progressive pass does to one block.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "jpeg/entropy/bit_reader.h"

namespace nalvo::jpeg {

// The coefficients and the bit that a scan is about.
struct Band {
  uint32_t first;  // zigzag positions, from 1 to 63
  uint32_t last;
  uint32_t shift;  // at most 15

  uint64_t mask() const { return ~uint64_t{0} << first & ~uint64_t{0} >> (kLastPosition - last); }
};

inline int16_t shiftedLeft(int32_t value, uint32_t shift) {
  return static_cast<int16_t>(value * (1 << shift));
}

// The length of an end-of-band run, the current block included.
[[gnu::always_inline]] inline uint32_t takeEndOfBandRun(BitReader& reader, uint32_t sizeBits) {
  return (1U << sizeBits) + reader.take(sizeBits);
}

// Returns how many further blocks have nothing in this band.
[[gnu::always_inline]] inline uint32_t readFirstAc(BitReader& reader, const DerivedTbl& table,
                                                   Band band, Block& block, uint64_t& nonzero) {
  uint64_t found = nonzero;
  uint32_t emptyBlocks = 0;
  for (uint32_t position = band.first - 1; position < band.last;) {
    reader.refill();
    const Coefficient coefficient = reader.takeCoefficient(table);
    if (coefficient.value != 0) [[likely]] {
      position = std::min(position + coefficient.advance, kLastPosition);
      block[kNaturalOrder[position]] = shiftedLeft(coefficient.value, band.shift);
      found |= uint64_t{1} << position;
    } else if (coefficient.advance < CoefficientCode::kEndOfBlock) {
      position += coefficient.advance;
    } else {
      const uint32_t sizeBits = coefficient.advance - CoefficientCode::kEndOfBlock;
      emptyBlocks = takeEndOfBandRun(reader, sizeBits) - 1;
      break;
    }
  }
  nonzero = found;
  return emptyBlocks;
}

// Refines one block. Every coefficient that is not zero yet has a correction bit, and these lie
// scattered between the symbols; gathering them and applying them together at the end leaves one
// loop of unforeseeable length for each block instead of one for each symbol.
class AcRefinement {
 public:
  [[gnu::always_inline]] AcRefinement(BitReader& reader, Band band, Block& block, uint64_t& nonzero)
      : reader_(reader),
        band_(band),
        block_(block),
        nonzero_(nonzero),
        known_(nonzero & band.mask()),
        ahead_(band.mask()) {}

  // Reads the new coefficients. Returns the end-of-band run that ended them, or 0.
  [[gnu::always_inline]] uint32_t readSymbols(const DerivedTbl& table) {
    while (ahead_ != 0) {
      reader_.refill();
      const Symbol symbol = reader_.takeSymbol(table);
      if (symbol.endsBlock()) return takeEndOfBandRun(reader_, symbol.run());
      const uint32_t positive = reader_.take(symbol.size() != 0);

      const uint64_t zeros = withoutLowest(ahead_ & ~known_, symbol.run());
      const uint64_t passed = ahead_ & (zeros ^ (zeros - 1));
      gatherCorrections(passed);
      ahead_ ^= passed;
      if (symbol.size() == 0) continue;

      // In damaged data the run may be too long for the band.
      const uint32_t position =
          zeros != 0 ? std::countr_zero(zeros) : std::min(band_.last + 1, kLastPosition);
      block_[kNaturalOrder[position]] =
          shiftedLeft(static_cast<int32_t>(positive * 2 - 1), band_.shift);
      nonzero_ |= uint64_t{1} << position;
    }
    return 0;
  }

  // Reads the corrections of the rest of the band, and applies them all.
  [[gnu::always_inline]] void finish() {
    if (known_ == 0) return;
    reader_.refill();
    gatherCorrections(ahead_);

    const int32_t step = 1 << band_.shift;
    uint64_t corrections = corrections_ << (64 - std::popcount(known_));
    for (uint64_t left = known_; left != 0; left &= left - 1, corrections <<= 1) {
      int16_t& coefficient = block_[kNaturalOrder[std::countr_zero(left)]];
      const auto wanted = static_cast<int32_t>(static_cast<int64_t>(corrections) >> 63);
      const int32_t change = wanted & step & ~coefficient;
      const int32_t sign = coefficient >> 15;
      coefficient = static_cast<int16_t>(coefficient + ((change ^ sign) - sign));
    }
  }

 private:
  // Most runs are short, and for those this has no branch to guess.
  [[gnu::always_inline]] static uint64_t withoutLowest(uint64_t bits, uint32_t count) {
    constexpr uint32_t kShortRun = 4;
    for (uint32_t i = 0; i < kShortRun; ++i) bits &= bits - (i < count);
    for (; count > kShortRun; --count) bits &= bits - 1;
    return bits;
  }

  // The reader must hold 32 bits.
  [[gnu::always_inline]] void gatherCorrections(uint64_t positions) {
    uint32_t count = std::popcount(known_ & positions);
    if (count > 32) [[unlikely]] {
      corrections_ = corrections_ << 32 | reader_.take(32);
      count -= 32;
      reader_.refill();
    }
    corrections_ = corrections_ << count | reader_.take(count);
  }

  BitReader& reader_;
  const Band band_;
  Block& block_;
  uint64_t& nonzero_;
  const uint64_t known_;      // positions of the band that earlier scans made nonzero
  uint64_t ahead_;            // positions of the band that are still to come
  uint64_t corrections_ = 0;  // one for each known position passed, the latest lowest
};

}  // namespace nalvo::jpeg
