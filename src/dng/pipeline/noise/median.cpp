// Finds the medians of a vector of pixels at once, with a sorting network.
#include "dng/pipeline/noise/median.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dng/pipeline/noise/median.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace nalvo::dng::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

constexpr size_t kSide = 5;
constexpr size_t kWindow = kSide * kSide;

// Batcher's odd-even merge sort. The compiler drops the steps that the median does not depend on.
struct SortingNetwork {
  constexpr SortingNetwork() {
    for (size_t sorted = 1; sorted < kWindow; sorted *= 2) {
      for (size_t gap = sorted; gap > 0; gap /= 2) {
        for (size_t low = gap % sorted; low + gap < kWindow; ++low) {
          const bool startsPair = (low - gap % sorted) / gap % 2 == 0;
          const bool inOneMerge = low / (2 * sorted) == (low + gap) / (2 * sorted);
          if (startsPair && inOneMerge) steps[count++] = {low, low + gap};
        }
      }
    }
  }

  struct Step {
    size_t low;
    size_t high;
  };
  std::array<Step, kWindow * kWindow> steps{};
  size_t count = 0;
};
constexpr SortingNetwork kNetwork;

template <typename V>
HWY_INLINE void putInOrder(V& low, V& high) {
  const V lesser = hn::Min(low, high);
  high = hn::Max(low, high);
  low = lesser;
}

template <typename V, size_t... kSteps>
HWY_INLINE V medianOf(V (&window)[kWindow], std::index_sequence<kSteps...>) {
  (putInOrder(window[kNetwork.steps[kSteps].low], window[kNetwork.steps[kSteps].high]), ...);
  return window[kWindow / 2];
}

// Each of the five rows starts two samples early, and has a vector to spare at its end, as has the
// destination.
void medianRow(const uint8_t* const* rows, size_t width, uint8_t threshold, uint8_t* destination) {
  const hn::ScalableTag<uint8_t> d;
  for (size_t col = 0; col < width; col += hn::Lanes(d)) {
    hn::Vec<decltype(d)> window[kWindow];
    HWY_UNROLL(25)
    for (size_t i = 0; i < kWindow; ++i) {
      window[i] = hn::LoadU(d, rows[i / kSide] + col + i % kSide);
    }
    const auto sample = window[kWindow / 2];
    const auto median = medianOf(window, std::make_index_sequence<kNetwork.count>());
    const auto distance = hn::Sub(hn::Max(sample, median), hn::Min(sample, median));
    const auto isClose = hn::Eq(hn::SaturatedSub(distance, hn::Set(d, threshold)), hn::Zero(d));
    hn::StoreU(hn::IfThenElse(isClose, sample, median), d, destination + col);
  }
}

}  // namespace nalvo::dng::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::dng {

HWY_EXPORT(medianRow);

void MedianFilterSquare5x5(const uint8_t* source, size_t width, size_t height, uint8_t threshold,
                           uint8_t* destination) {
  constexpr size_t kRows = HWY_NAMESPACE::kSide;
  constexpr size_t kMargin = kRows / 2;
  constexpr size_t kWidestVector = 64;
  if (width == 0 || height == 0) return;

  // The five rows in use are padded copies, which also makes it safe to write over the source.
  const size_t stride = width + 2 * kMargin + kWidestVector;
  std::vector<uint8_t> lines((kRows + 1) * stride);
  std::array<uint8_t*, kRows> rows{};
  const auto load = [&](uint8_t* line, size_t paddedRow) {
    const uint8_t* from = source + (std::clamp(paddedRow, kMargin, height + 1) - kMargin) * width;
    std::fill_n(line, kMargin, from[0]);
    std::fill_n(std::copy_n(from, width, line + kMargin), kMargin, from[width - 1]);
  };
  for (size_t i = 0; i < kRows; ++i) load(rows[i] = &lines[i * stride], i);

  uint8_t* result = &lines[kRows * stride];
  for (size_t row = 0; row < height; ++row) {
    HWY_DYNAMIC_DISPATCH(medianRow)(rows.data(), width, threshold, result);
    std::rotate(rows.begin(), rows.begin() + 1, rows.end());
    load(rows.back(), row + kRows);
    std::copy_n(result, width, destination + row * width);
  }
}

void insertion_sort(uint8_t* bytes, size_t count) {
  for (uint8_t* next = bytes; next != bytes + count; ++next) {
    std::rotate(std::upper_bound(bytes, next, *next), next, next + 1);
  }
}

}  // namespace nalvo::dng
#endif
