// Powers of integers.
#pragma once

#include <cstdint>

namespace nalvo::formats {

// Wraps modulo 2^32. An exponent below 1 gives 1.
constexpr int32_t integerPower(int32_t base, int32_t exponent) {
  uint32_t power = 1;
  for (auto square = static_cast<uint32_t>(base); exponent > 0; exponent /= 2, square *= square) {
    if (exponent % 2 != 0) power *= square;
  }
  return static_cast<int32_t>(power);
}

}  // namespace nalvo::formats
