// The unsigned and signed fractions of TIFF.
#pragma once

#include <cstdint>
#include <type_traits>

#include "dng/base/rounding.h"

namespace nalvo::dng {

template <typename Int>
struct Rational {
  Int numerator = 0;
  Int denominator = 0;

  bool operator==(const Rational&) const = default;

  // A zero denominator stands for "not given".
  constexpr bool isValid() const { return denominator != 0; }

  constexpr double getReal64() const {
    return isValid() ? static_cast<double>(numerator) / static_cast<double>(denominator) : 0.0;
  }

  // The nearest fraction with the given denominator. Zero, and for the unsigned form anything
  // below it, is 0/1.
  static constexpr Rational fromReal64(double value, Int denominator) {
    if (std::is_signed_v<Int> ? value == 0.0 : value <= 0.0) return {0, 1};
    if (denominator == 0) return {0, 0};
    const double scaled = value * denominator;
    return {saturate<Int>(scaled > 0.0 ? scaled + 0.5 : scaled - 0.5), denominator};
  }

  constexpr void setReal64(double value, Int newDenominator) {
    *this = fromReal64(value, newDenominator);
  }

  // Divides both terms by `factor` as often as they allow; -1 negates both, once.
  constexpr void reduceByFactor(Int factor) {
    if (factor == 0 || factor == 1 || !isValid()) return;
    if constexpr (std::is_signed_v<Int>) {
      if (factor == -1) {
        *this = {saturate<Int>(-static_cast<double>(numerator)),
                 saturate<Int>(-static_cast<double>(denominator))};
        return;
      }
    }
    while (numerator % factor == 0 && denominator % factor == 0 && denominator >= factor) {
      numerator /= factor;
      denominator /= factor;
    }
  }
};

using NalvoDngUrational = Rational<uint32_t>;
using NalvoDngSrational = Rational<int32_t>;

// A horizontal and a vertical value, in the order in which files store them.
struct UrationalPair {
  NalvoDngUrational h;
  NalvoDngUrational v;

  bool operator==(const UrationalPair&) const = default;
};

}  // namespace nalvo::dng
