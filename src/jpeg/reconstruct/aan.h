// The scalar arithmetic of the AAN inverse DCTs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jpeg/state/block.h"

namespace nalvo::jpeg {

// A signed 32-bit number whose sums and products wrap, as hostile coefficients make them do.
class Wrapping {
 public:
  constexpr Wrapping(int32_t value = 0) : bits_(static_cast<uint32_t>(value)) {}

  constexpr uint32_t bits() const { return bits_; }

  friend constexpr Wrapping operator+(Wrapping a, Wrapping b) { return of(a.bits_ + b.bits_); }
  friend constexpr Wrapping operator-(Wrapping a, Wrapping b) { return of(a.bits_ - b.bits_); }
  friend constexpr Wrapping operator*(Wrapping a, Wrapping b) { return of(a.bits_ * b.bits_); }
  friend constexpr Wrapping operator>>(Wrapping a, int shift) {
    return static_cast<int32_t>(a.bits_) >> shift;
  }

 private:
  static constexpr Wrapping of(uint32_t bits) { return static_cast<int32_t>(bits); }

  uint32_t bits_;
};

namespace aan {

// Real factors times 256, named by their value.
inline constexpr int32_t k1_082 = 277;
inline constexpr int32_t k1_414 = 362;
inline constexpr int32_t k1_848 = 473;
inline constexpr int32_t k2_613 = 669;

constexpr Wrapping times(Wrapping value, int32_t factor) { return (value * factor) >> 8; }

// A block's dequantised terms. The 32-bit multipliers carry the AAN factors with 12 fraction bits,
// of which a term keeps 2.
struct Terms {
  const void* multipliers;
  const int16_t* coefficients;

  Wrapping operator()(size_t row, size_t column) const {
    const size_t index = row * kBlockSide + column;
    return (Wrapping(static_cast<const int32_t*>(multipliers)[index]) * coefficients[index]) >> 10;
  }
};

// Makes a sample of a transform output, which has 2 fraction bits and is 8 times too large.
struct Clamp {
  const uint8_t* rangeLimit;

  uint8_t operator()(Wrapping output) const {
    return rangeLimit[(output >> 5).bits() & kRangeMask];
  }
  uint8_t mean(Wrapping a, Wrapping b) const {
    return static_cast<uint8_t>(((*this)(a) + (*this)(b)) / 2);
  }
};

}  // namespace aan
}  // namespace nalvo::jpeg
