// The accurate forward DCT as a matrix: what its factorisation amounts to for each output.
//
// Integer multiplication distributes exactly, so summing the factorisation's products along each
// path changes no result, and leaves dot products, which vector units do best.
#pragma once

#include <array>
#include <cstdint>

#include "jpeg/encode/state/rounding.h"

namespace nalvo::encode::dct {

inline constexpr int kSampleCenter = 128;
inline constexpr int kWeightBits = 13;
inline constexpr int kCarriedBits = 2;  // the extra precision between the row and column passes

enum class Pass : uint8_t { Rows, Columns };

constexpr int descaleBits(Pass pass) {
  return pass == Pass::Rows ? kWeightBits - kCarriedBits : kWeightBits + kCarriedBits;
}

constexpr int16_t fixed(double value) {
  return static_cast<int16_t>(toFixedPoint(value, kWeightBits));
}

// Outputs 2 and 6, from (sum0 - sum3, sum1 - sum2), where sumN = x[N] + x[7 - N].
inline constexpr int16_t kEvenShared = fixed(0.541196100);
inline constexpr std::array<std::array<int16_t, 2>, 2> kEvenWeights = {{
    {kEvenShared + fixed(0.765366865), kEvenShared},
    {kEvenShared, kEvenShared - fixed(1.847759065)},
}};

// Outputs 1, 3, 5 and 7, from the differences x[N] - x[7 - N]. kOddAB weighs the sum of
// differences A and B.
inline constexpr int16_t kOddShared = fixed(1.175875602);
inline constexpr int16_t kOdd03 = -fixed(0.899976223);
inline constexpr int16_t kOdd12 = -fixed(2.562915447);
inline constexpr int16_t kOdd13 = kOddShared - fixed(1.961570560);
inline constexpr int16_t kOdd02 = kOddShared - fixed(0.390180644);
inline constexpr std::array<std::array<int16_t, 4>, 4> kOddWeights = {{
    {fixed(1.501321110) + kOdd03 + kOdd02, kOddShared, kOdd02, kOddShared + kOdd03},
    {kOddShared, fixed(3.072711026) + kOdd12 + kOdd13, kOddShared + kOdd12, kOdd13},
    {kOdd02, kOddShared + kOdd12, fixed(2.053119869) + kOdd12 + kOdd02, kOddShared},
    {kOddShared + kOdd03, kOdd13, kOddShared, fixed(0.298631336) + kOdd03 + kOdd13},
}};

}  // namespace nalvo::encode::dct
