// The forward DCTs and the quantiser, one value at a time.
#include <cstdlib>
#include <numeric>

#include "jpeg/encode/dct/dct_weights.h"
#include "jpeg/encode/dct/forward_dct.h"

namespace nalvo::encode {
namespace {

using dct::Pass;

// A row or column folded about its middle: the even outputs need its sums, the odd its differences.
struct Folded {
  std::array<int32_t, 4> sums;
  std::array<int32_t, 4> differences;
};

// step is the distance between neighbouring values: 1 along a row, 8 down a column. The result is
// a copy, so the callers may overwrite the line while they still use it. The 32-bit sums cannot
// overflow from 16-bit input.
template <typename T>
Folded fold(const T* line, size_t step) {
  Folded folded{};
  for (size_t i = 0; i < 4; ++i) {
    folded.sums[i] = line[i * step] + line[(7 - i) * step];
    folded.differences[i] = line[i * step] - line[(7 - i) * step];
  }
  return folded;
}

void accurateLine(int16_t* line, size_t step, Pass pass) {
  const auto [sums, differences] = fold(line, step);
  const auto store = [=](size_t output, int64_t scaled) {
    const int bits = dct::descaleBits(pass);
    // Adds half of the divisor before shifting, so values round to nearest, with ties going up.
    // The shift is 11 bits for rows and 15 for columns.
    line[output * step] = static_cast<int16_t>((scaled + (1 << (bits - 1))) >> bits);
  };
  const auto dot = [](const auto& values, const auto& weights) {
    return std::inner_product(values.begin(), values.end(), weights.begin(), int64_t{0});
  };
  const int64_t outer = sums[0] + sums[3];
  const int64_t inner = sums[1] + sums[2];
  // Outputs 0 and 4 have a weight of one, so they are raised by 13 bits to pass through the same
  // descaling as the weighted outputs. A sum of 10 is stored as 40 in the row pass and as 3 in the
  // column pass.
  store(0, (outer + inner) << dct::kWeightBits);
  store(4, (outer - inner) << dct::kWeightBits);
  const std::array<int32_t, 2> even = {sums[0] - sums[3], sums[1] - sums[2]};
  store(2, dot(even, dct::kEvenWeights[0]));
  store(6, dot(even, dct::kEvenWeights[1]));
  for (size_t i = 0; i < 4; ++i) store(2 * i + 1, dot(differences, dct::kOddWeights[i]));
}

void fastLine(int32_t* line, size_t step) {
  constexpr int32_t kCos4 = 181;  // cosines of sixteenths of pi, in eight bits
  constexpr int32_t kCos6 = 98;
  constexpr int32_t kCos2MinusCos6 = 139;
  constexpr int32_t kCos2PlusCos6 = 334;
  // Drops the fraction by rounding down, with no half added, so small errors build up that
  // accurateLine does not have.
  const auto times = [](int32_t value, int32_t weight) { return (value * weight) >> 8; };
  const auto butterfly = [=](size_t sumOutput, size_t differenceOutput, int32_t a, int32_t b) {
    line[sumOutput * step] = a + b;
    line[differenceOutput * step] = a - b;
  };
  // Has to come before the first butterfly, since those write into the line. A row of eight tens
  // folds to sums of 20 and differences of 0, which gives 80 at output 0 and 0 elsewhere.
  const auto [sums, differences] = fold(line, step);
  butterfly(0, 4, sums[0] + sums[3], sums[1] + sums[2]);
  butterfly(2, 6, sums[0] - sums[3], times(sums[0] - sums[3] + sums[1] - sums[2], kCos4));

  const int32_t inner = differences[3] + differences[2];
  const int32_t outer = differences[1] + differences[0];
  const int32_t middle = times(differences[2] + differences[1], kCos4);
  // One product serves both rotated terms below, which saves a multiplication.
  const int32_t shared = times(inner - outer, kCos6);
  butterfly(1, 7, differences[0] + middle, times(outer, kCos2PlusCos6) + shared);
  butterfly(5, 3, differences[0] - middle, times(inner, kCos2MinusCos6) + shared);
}

}  // namespace

void convsamp(const uint8_t* const* rows, uint32_t column, int16_t* workspace) {
  for (size_t i = 0; i < kBlockArea; ++i) {
    const uint8_t sample = rows[i / kBlockSide][column + i % kBlockSide];
    workspace[i] = static_cast<int16_t>(sample - dct::kSampleCenter);
  }
}

void njpeg_fdct_islow(int16_t* workspace) {
  // Works in place, rows before columns: the column pass takes out the two extra bits that the row
  // pass leaves in the workspace.
  for (size_t i = 0; i < kBlockSide; ++i) accurateLine(workspace + i * kBlockSide, 1, Pass::Rows);
  for (size_t i = 0; i < kBlockSide; ++i) accurateLine(workspace + i, kBlockSide, Pass::Columns);
}

void njpeg_fdct_ifast(int32_t* workspace) {
  for (size_t i = 0; i < kBlockSide; ++i) fastLine(workspace + i * kBlockSide, 1);
  for (size_t i = 0; i < kBlockSide; ++i) fastLine(workspace + i, kBlockSide);
}

void quantize(int16_t* output, const EncDivisors* divisors, const int16_t* workspace) {
  for (size_t i = 0; i < kBlockArea; ++i) {
    // abs works on int, so -32768 becomes 32768 instead of overflowing.
    const auto rounded = static_cast<uint32_t>(std::abs(workspace[i]) + divisors->correction[i]);
    // Division by a stored reciprocal. With a correction of 1, a reciprocal of 32768 and a shift
    // of 0, the value -5 gives 6 * 32768 >> 16 = 3, and the next line stores -3.
    const uint32_t quotient = (rounded * divisors->reciprocal[i] >> 16) >> divisors->shift[i];
    output[i] = static_cast<int16_t>(workspace[i] < 0 ? 0U - quotient : quotient);
  }
}

}  // namespace nalvo::encode
