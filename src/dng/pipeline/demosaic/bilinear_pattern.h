// The kernels that interpolate one colour at every cell of a colour filter pattern.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dng/base/geometry.h"
#include "dng/pipeline/demosaic/mosaic_info.h"

namespace nalvo::dng {

// A staggered pattern has twice the cells in one direction.
inline constexpr uint32_t kMaxExpandedSide = 2 * kMaxPatternSide;

class NalvoDngBilinearKernel {
 public:
  static constexpr size_t kMaxTaps = 8;

  struct Tap {
    NalvoDngPoint position;
    float weight = 0.0F;
  };

  // Ignores a weight that is not positive; taps at one position become one.
  void Add(NalvoDngPoint position, float weight);
  // Turns positions in the expanded pattern into positions in the mosaic, puts the taps in reading
  // order, and rounds the weights to 256ths that sum to exactly 1, so that flat areas stay flat.
  void Finalize(NalvoDngPoint patternScale, uint32_t cellRow, uint32_t cellCol);

  std::span<const Tap> taps() const { return {taps_.data(), count_}; }

 private:
  std::array<Tap, kMaxTaps> taps_{};
  size_t count_ = 0;
};

// One position of all the kernels of a pattern row, so that a vector of neighbouring cells can be
// weighted at once.
struct RowTap {
  static constexpr size_t kMaxLanes = 16;

  NalvoDngPoint position;
  // By column, 0 where the cell has no such tap. The period repeats so that a vector can be loaded
  // at any phase.
  std::array<float, kMaxExpandedSide + kMaxLanes> weights{};
};

struct NalvoDngBilinearPattern {
  struct Row {
    std::array<NalvoDngBilinearKernel, kMaxExpandedSide> kernels;
    // The same taps again, in reading order.
    std::vector<RowTap> taps;
    // The most columns that a tap lies to either side.
    int32_t reach = 0;
  };

  // The mosaic's pattern must be usable.
  void doCalculate(const NalvoDngMosaicInfo& mosaic, uint32_t plane);

  // The output pixels that one sample of the mosaic covers.
  NalvoDngPoint scale{1, 1};
  PatternSize mosaicRepeat;
  uint32_t cols = 0;
  std::vector<Row> rows;
};

}  // namespace nalvo::dng
