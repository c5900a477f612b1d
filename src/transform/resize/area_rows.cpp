// The inner loops of the area resize. The two sampled rows are added with vectors, whole; each
// destination unit then needs only two entries of that sum.
#include "transform/resize/area_rows.h"

#include <algorithm>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "transform/resize/area_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace nalvo::transform::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// The plane is worked in strips of columns whose sums and sample offsets fit these stack buffers.
constexpr int kSpanBytes = 16384;
constexpr int kStripColumns = 2048;

// Quartered samples: four of them fit a byte.
void addRows(const uint8_t* upper, const uint8_t* lower, size_t count, uint8_t* sums) {
  const hn::ScalableTag<uint8_t> bytes;
  size_t i = 0;
  for (; i + hn::Lanes(bytes) <= count; i += hn::Lanes(bytes)) {
    const auto sum = hn::Add(hn::ShiftRight<2>(hn::LoadU(bytes, upper + i)),
                             hn::ShiftRight<2>(hn::LoadU(bytes, lower + i)));
    hn::StoreU(sum, bytes, sums + i);
  }
  for (; i < count; ++i) sums[i] = static_cast<uint8_t>((upper[i] >> 2) + (lower[i] >> 2));
}

// Whole samples.
void addRows(const uint8_t* upper, const uint8_t* lower, size_t count, uint16_t* sums) {
  const hn::ScalableTag<uint16_t> words;
  const hn::Rebind<uint8_t, decltype(words)> bytes;
  size_t i = 0;
  for (; i + hn::Lanes(words) <= count; i += hn::Lanes(words)) {
    const auto sum = hn::Add(hn::PromoteTo(words, hn::LoadU(bytes, upper + i)),
                             hn::PromoteTo(words, hn::LoadU(bytes, lower + i)));
    hn::StoreU(sum, words, sums + i);
  }
  for (; i < count; ++i) sums[i] = static_cast<uint16_t>(upper[i] + lower[i]);
}

template <int kUnit>
HWY_INLINE void addColumns(const uint8_t* left, const uint8_t* right, uint8_t* out) {
  // One addition serves the whole unit: no byte exceeds 252, so none carries into the next.
  uint32_t leftSums = 0;
  uint32_t rightSums = 0;
  std::memcpy(&leftSums, left, sizeof leftSums);
  std::memcpy(&rightSums, right, sizeof rightSums);
  const uint32_t total = leftSums + rightSums;
  std::memcpy(out, &total, kUnit);
}

template <int kUnit>
HWY_INLINE void addColumns(const uint16_t* left, const uint16_t* right, uint8_t* out) {
  for (int i = 0; i < kUnit; ++i) out[i] = static_cast<uint8_t>((left[i] + right[i]) >> 2);
}

// Where the two samples of a destination column lie in the sums of its strip.
struct ColumnSamples {
  uint16_t left;
  uint16_t right;
};

template <int kUnit, class Sum>
void resizeStrip(const AreaPlane& plane, Band band, int firstColumn, int columns) {
  const ptrdiff_t spanStart = plane.columns.firstSample(firstColumn);
  const ptrdiff_t spanLast = plane.columns.secondSample(firstColumn + columns - 1);
  std::array<ColumnSamples, kStripColumns> samples;
  SampleCursor left = plane.columns.firstSamplesFrom(firstColumn);
  SampleCursor right = plane.columns.secondSamplesFrom(firstColumn);
  for (int i = 0; i < columns; ++i) {
    samples[i] = {static_cast<uint16_t>((left.next() - spanStart) * kUnit),
                  static_cast<uint16_t>((right.next() - spanStart) * kUnit)};
  }
  // A lone column may span more than the buffer, so only its two ends are summed.
  const bool isLone = columns == 1;
  if (isLone) samples[0] = {0, kUnit};

  const size_t span = (isLone ? 2 : spanLast - spanStart + 1) * kUnit;
  std::array<Sum, kSpanBytes + sizeof(uint32_t)> sums;
  std::fill_n(sums.begin() + span, sizeof(uint32_t), 0);  // the last unit is read as a whole word
  for (int row = band.first; row < band.end(); ++row) {
    const uint8_t* upper = plane.source[plane.rows.firstSample(row)];
    const uint8_t* lower = plane.source[plane.rows.secondSample(row)];
    addRows(upper + spanStart * kUnit, lower + spanStart * kUnit, isLone ? kUnit : span,
            sums.data());
    if (isLone) {
      addRows(upper + spanLast * kUnit, lower + spanLast * kUnit, kUnit, sums.data() + kUnit);
    }

    uint8_t* out = plane.destination[row] + static_cast<ptrdiff_t>(firstColumn) * kUnit;
#pragma GCC unroll 4
    for (ptrdiff_t i = 0; i < columns; ++i) {
      addColumns<kUnit>(&sums[samples[i].left], &sums[samples[i].right], out + i * kUnit);
    }
  }
}

template <int kUnit, class Sum>
void resizeStrips(const AreaPlane& plane, Band band) {
  const int64_t fitting = plane.columns.outputsWithin(kSpanBytes / kUnit - 2);
  const int stripColumns = static_cast<int>(std::clamp<int64_t>(fitting, 1, kStripColumns));
  for (int column = 0; column < plane.visible.width;) {
    const int columns = std::min(stripColumns, plane.visible.width - column);
    resizeStrip<kUnit, Sum>(plane, band, column, columns);
    column += columns;
  }
}

void resizeAreaRowsKernel(const AreaPlane& plane, Band band) {
  if (plane.averaging == Averaging::Exact) {
    return plane.unitBytes == 1 ? resizeStrips<1, uint16_t>(plane, band)
                                : resizeStrips<2, uint16_t>(plane, band);
  }
  if (plane.unitBytes == 1) return resizeStrips<1, uint8_t>(plane, band);
  if (plane.unitBytes == 2) return resizeStrips<2, uint8_t>(plane, band);
  if (plane.unitBytes == 3) return resizeStrips<3, uint8_t>(plane, band);
  resizeStrips<4, uint8_t>(plane, band);
}

}  // namespace
}  // namespace nalvo::transform::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::transform {

HWY_EXPORT(resizeAreaRowsKernel);

void resizeAreaRows(const AreaPlane& plane, Band band) {
  HWY_DYNAMIC_DISPATCH(resizeAreaRowsKernel)(plane, band);
}

}  // namespace nalvo::transform
#endif
