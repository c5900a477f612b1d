// The inner loops of the bilinear resize. Interpolating across and then down, with no rounding in
// between, gives exactly the sum of the four weighted samples.
#include "transform/resize/bilinear_rows.h"

#include <algorithm>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "transform/resize/bilinear_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace nalvo::transform::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Destination bytes that are worked at a time; a multiple of every vector size.
constexpr int kStripBytes = 1024;

// What the rows of a strip share. Each destination byte has two weights, for its left and right
// sample.
template <int kUnit>
struct Strip {
  int units = 0;
  int unitsBeforeTail = 0;
  std::array<ptrdiff_t, kStripBytes / kUnit> sourceOffsets;
  HWY_ALIGN std::array<int16_t, 2 * kStripBytes> weights{};

  Strip(const BilinearAxis& columns, int firstUnit, int count) : units(count) {
    for (int i = 0; i < units; ++i) {
      const BilinearSample sample = columns[firstUnit + i];
      if (!sample.isTail) unitsBeforeTail = i + 1;
      sourceOffsets[i] = static_cast<ptrdiff_t>(sample.position) * kUnit;
      for (int byte = i * kUnit; byte < (i + 1) * kUnit; ++byte) {
        weights[2 * byte] = static_cast<int16_t>(kBilinearOne - sample.fraction);
        weights[2 * byte + 1] = static_cast<int16_t>(sample.fraction);
      }
    }
  }

  // Collects the left and right source unit of every destination unit. A tail has no right one:
  // whatever stands in its place has no weight.
  void gather(const uint8_t* row, uint8_t* pairs) const {
    const ptrdiff_t wholePairs = unitsBeforeTail;
#pragma GCC unroll 4
    for (ptrdiff_t i = 0; i < wholePairs; ++i) {
      std::memcpy(pairs + i * 2 * kUnit, row + sourceOffsets[i], 2 * kUnit);
    }
    for (ptrdiff_t i = wholePairs; i < units; ++i) {
      std::memcpy(pairs + i * 2 * kUnit, row + sourceOffsets[i], kUnit);
    }
  }
};

constexpr hn::CappedTag<int32_t, 8> kSums;

// One vector of destination bytes interpolated across, in Q12.
template <int kUnit>
HWY_INLINE auto interpolateAcross(const uint8_t* pairs, const int16_t* weights) {
  const hn::Repartition<int16_t, decltype(kSums)> words;
  const hn::Rebind<uint8_t, decltype(words)> bytes;
  auto samples = hn::LoadU(bytes, pairs);
  if constexpr (kUnit > 1) {
    // Puts each byte of a left unit next to the same byte of the right one.
    static constexpr uint8_t kZipPairs[] = {0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15};
    static constexpr uint8_t kZipPixels[] = {0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15};
    samples = hn::TableLookupBytes(samples, hn::LoadU(bytes, kUnit == 2 ? kZipPairs : kZipPixels));
  }
  auto rest = hn::Zero(kSums);
  const auto sums = hn::ReorderWidenMulAccumulate(kSums, hn::PromoteTo(words, samples),
                                                  hn::LoadU(words, weights), hn::Zero(kSums), rest);
  return hn::BitCast(hn::RebindToUnsigned<decltype(kSums)>(),
                     hn::RearrangeToOddPlusEven(sums, rest));
}

template <int kUnit>
void interpolateStrip(const BilinearPlane& plane, Band band, int firstUnit, int units) {
  const hn::RebindToUnsigned<decltype(kSums)> sums;
  const Strip<kUnit> strip(plane.columns, firstUnit, units);
  const size_t bytes = static_cast<size_t>(units) * kUnit;
  std::array<uint8_t, 2 * kStripBytes> upper{};
  std::array<uint8_t, 2 * kStripBytes> lower{};
  std::array<uint8_t, kStripBytes> blended;
  for (int row = band.first; row < band.end(); ++row) {
    const BilinearSample sample = plane.rows[row];
    strip.gather(plane.source[sample.position], upper.data());
    if (sample.fraction != 0) strip.gather(plane.source[sample.position + 1], lower.data());

    const auto lowerWeight = hn::Set(sums, sample.fraction);
    for (size_t i = 0; i < bytes; i += hn::Lanes(sums)) {
      const auto top = interpolateAcross<kUnit>(&upper[2 * i], &strip.weights[2 * i]);
      const auto bottom = interpolateAcross<kUnit>(&lower[2 * i], &strip.weights[2 * i]);
      // The difference may wrap, but the total fits 32 bits.
      const auto total =
          hn::Add(hn::ShiftLeft<kBilinearBits>(top), hn::Mul(hn::Sub(bottom, top), lowerWeight));
      hn::StoreU(hn::U8FromU32(hn::ShiftRight<2 * kBilinearBits>(total)),
                 hn::Rebind<uint8_t, decltype(sums)>(), &blended[i]);
    }
    std::memcpy(plane.destination[row] + static_cast<ptrdiff_t>(firstUnit) * kUnit, blended.data(),
                bytes);
  }
}

template <int kUnit>
void interpolateStrips(const BilinearPlane& plane, Band band) {
  for (int unit = 0; unit < plane.width;) {
    const int units = std::min(kStripBytes / kUnit, plane.width - unit);
    interpolateStrip<kUnit>(plane, band, unit, units);
    unit += units;
  }
}

void interpolateRowsKernel(const BilinearPlane& plane, Band band) {
  if (plane.unitBytes == 1) return interpolateStrips<1>(plane, band);
  if (plane.unitBytes == 2) return interpolateStrips<2>(plane, band);
  interpolateStrips<4>(plane, band);
}

}  // namespace
}  // namespace nalvo::transform::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::transform {

HWY_EXPORT(interpolateRowsKernel);

void interpolateRows(const BilinearPlane& plane, Band band) {
  HWY_DYNAMIC_DISPATCH(interpolateRowsKernel)(plane, band);
}

}  // namespace nalvo::transform
#endif
