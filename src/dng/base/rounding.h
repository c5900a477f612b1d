// Conversions from reals to integers that are defined for every value a file can hold.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>

namespace nalvo::dng {

// Truncates toward zero and stops at the ends of the type's range; a NaN gives 0.
template <std::integral Int>
constexpr Int saturate(double value) {
  using Limits = std::numeric_limits<Int>;
  if (value >= static_cast<double>(Limits::max())) return Limits::max();
  if (value > static_cast<double>(Limits::min())) return static_cast<Int>(value);
  return value < 0.0 ? Limits::min() : 0;
}

// Halves go away from zero.
constexpr int32_t roundToInt32(double value) {
  return saturate<int32_t>(value > 0.0 ? value + 0.5 : value - 0.5);
}

// Halves go up; negative values give 0.
constexpr uint32_t roundToUint32(double value) { return saturate<uint32_t>(value + 0.5); }

}  // namespace nalvo::dng
