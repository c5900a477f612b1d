// The inner loops of the Lanczos resize: lanczos_filter_pixel for whole rows. A source row is
// filtered across once and kept while destination rows need it, which changes no result.
#include "transform/resize/lanczos_rows.h"

#include <algorithm>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "transform/resize/lanczos_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace nalvo::transform::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr int kGroup = 4;  // channels that are filtered across together
constexpr int kMostLanes = 16;
using FilteredRow = std::array<int32_t, kLanczosMostChannels + kMostLanes>;

// Seven taps of four channels; the taps lie `step` bytes apart.
HWY_INLINE void filterGroup(const uint8_t* taps, ptrdiff_t step, const LanczosWeights& weights,
                            int32_t* out) {
  const hn::FixedTag<int32_t, kGroup> sums;
  const hn::Rebind<uint8_t, decltype(sums)> bytes;
  auto sum = hn::Zero(sums);
#pragma GCC unroll 7
  for (int tap = 0; tap < kLanczosTaps; ++tap) {
    sum = hn::Add(sum, hn::Mul(hn::PromoteTo(sums, hn::LoadU(bytes, taps + tap * step)),
                               hn::Set(sums, weights.taps[tap])));
  }
  hn::StoreU(sum, sums, out);
}

// filterGroup for taps that would leave the row, where the edge pixels repeat.
void filterGroupAtEdge(const LanczosImages& images, const uint8_t* row, int centre, int channel,
                       const LanczosWeights& weights, int32_t* out) {
  uint8_t taps[kLanczosTaps][kGroup] = {};
  for (int tap = 0; tap < kLanczosTaps; ++tap) {
    const ptrdiff_t column = std::clamp<ptrdiff_t>(ptrdiff_t{centre} + tap - kLanczosReach, 0,
                                                   images.sourceSize.width - 1);
    std::memcpy(taps[tap], row + column * images.channels + channel,
                std::min(kGroup, images.channels - channel));
  }
  filterGroup(reinterpret_cast<const uint8_t*>(taps), kGroup, weights, out);
}

// With fewer than four channels left, the spare sums land where the next pixel overwrites them.
void filterAcross(const LanczosImages& images, const uint8_t* row, LanczosAxis columns, int count,
                  int32_t* out) {
  const ptrdiff_t channels = images.channels;
  const ptrdiff_t lastGroup = images.sourceSize.width * channels - kGroup;
  for (int i = 0; i < count; ++i, out += channels) {
    const int centre = columns.positions[i];
    for (int channel = 0; channel < channels; channel += kGroup) {
      const ptrdiff_t first = (centre - kLanczosReach) * channels + channel;
      if (first >= 0 && first + (kLanczosTaps - 1) * channels <= lastGroup) {
        filterGroup(row + first, channels, columns.weights[i], out + channel);
      } else {
        filterGroupAtEdge(images, row, centre, channel, columns.weights[i], out + channel);
      }
    }
  }
}

void filterDown(const std::array<const int32_t*, kLanczosTaps>& rows, const LanczosWeights& weights,
                size_t count, uint8_t* out) {
  const hn::CappedTag<int32_t, kMostLanes> sums;
  const hn::Rebind<uint8_t, decltype(sums)> bytes;
  const auto fractionMask = hn::Set(sums, (1 << kLanczosBits) - 1);
  std::array<uint8_t, kLanczosMostChannels + kMostLanes> samples;
  for (size_t i = 0; i < count; i += hn::Lanes(sums)) {
    auto total = hn::Zero(sums);
#pragma GCC unroll 7
    for (int tap = 0; tap < kLanczosTaps; ++tap) {
      // (across * weight) >> 12, in two parts because the product needs 34 bits.
      const auto across = hn::LoadU(sums, rows[tap] + i);
      const auto weight = hn::Set(sums, weights.taps[tap]);
      total = hn::Add(total, hn::Mul(hn::ShiftRight<kLanczosBits>(across), weight));
      total = hn::Add(total,
                      hn::ShiftRight<kLanczosBits>(hn::Mul(hn::And(across, fractionMask), weight)));
    }
    hn::StoreU(hn::DemoteTo(bytes, hn::ShiftRight<kLanczosBits>(total)), bytes, &samples[i]);
  }
  std::memcpy(out, samples.data(), count);
}

void filterStrip(const LanczosImages& images, LanczosAxis columns, int count, LanczosAxis rows,
                 int rowCount, Rows out) {
  // Source row r is kept in slot r % 7, so the rows of one window never displace each other.
  std::array<FilteredRow, kLanczosTaps> kept{};
  std::array<int64_t, kLanczosTaps> keptRows;
  keptRows.fill(-1);
  for (int row = 0; row < rowCount; ++row) {
    std::array<const int32_t*, kLanczosTaps> window;
    for (int tap = 0; tap < kLanczosTaps; ++tap) {
      const auto sourceRow = std::clamp<int64_t>(int64_t{rows.positions[row]} + tap - kLanczosReach,
                                                 0, images.sourceSize.height - 1);
      const size_t slot = sourceRow % kLanczosTaps;
      if (keptRows[slot] != sourceRow) {
        filterAcross(images, images.source[sourceRow], columns, count, kept[slot].data());
      }
      keptRows[slot] = sourceRow;
      window[tap] = kept[slot].data();
    }
    filterDown(window, rows.weights[row], static_cast<size_t>(count) * images.channels, out[row]);
  }
}

void filterLanczosRowsKernel(const LanczosImages& images, LanczosAxis columns, LanczosAxis rows) {
  const auto [width, height] = images.destinationSize;
  for (int column = 0; column < width;) {
    const int count = std::min(kLanczosMostChannels / images.channels, width - column);
    filterStrip(images, columns.from(column), count, rows, height,
                images.destination.from(0, static_cast<ptrdiff_t>(column) * images.channels));
    column += count;
  }
}

}  // namespace
}  // namespace nalvo::transform::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::transform {

HWY_EXPORT(filterLanczosRowsKernel);

void filterLanczosRows(const LanczosImages& images, LanczosAxis columns, LanczosAxis rows) {
  HWY_DYNAMIC_DISPATCH(filterLanczosRowsKernel)(images, columns, rows);
}

}  // namespace nalvo::transform
#endif
