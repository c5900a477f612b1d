// The block averages of the downscaling demosaic.
#include "dng/pipeline/demosaic/fast_interpolator.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "dng/pipeline/quadrants.h"

namespace nalvo::dng {
namespace {

// The blocks along one direction. Each holds a whole repeat of the pattern, and so every colour,
// even where that makes neighbours overlap.
class BlockAxis {
 public:
  // A source of 1000 for 300 pixels has a ratio of 3.33, so blocks are 2 long, or one repeat if
  // that is longer. Limiting the length to the source keeps lastStart_ from wrapping below zero.
  // The members are initialized from one another, so their order of declaration matters.
  BlockAxis(uint32_t sourceSide, uint32_t destinationSide, uint32_t repeat)
      : ratio_(static_cast<double>(sourceSide) / destinationSide),
        length_(std::min(std::max(evenBelow(ratio_), repeat), sourceSide)),
        lastStart_(sourceSide - length_) {}

  // The limit keeps the last block inside the source. For a side of 9, 4 pixels and a repeat of 4,
  // pixel 3 would start at 6 and end at 10; it starts at 5 instead.
  int32_t startOf(int32_t pixel) const { return std::min(evenBelow(ratio_ * pixel), lastStart_); }
  int32_t endOf(int32_t pixel) const { return startOf(pixel) + length_; }

 private:
  // An even start puts each block at the same phase of a pattern that repeats every two cells.
  static uint32_t evenBelow(double value) { return static_cast<uint32_t>(value) & ~1U; }

  double ratio_;
  uint32_t length_;
  uint32_t lastStart_;
};

// The returned task holds references to its four arguments, which must outlive it.
auto fastInterpolateTask(const NalvoDngFastInterpolator& interpolator, const StageContext& context,
                         const NalvoDngImage& source, NalvoDngImage& destination) {
  return [&](const NalvoDngRect& quadrant) {
    interpolator.interpolate(context, source, destination, quadrant);
  };
}

}  // namespace

NalvoDngFastInterpolator::NalvoDngFastInterpolator(const NalvoDngMosaicInfo& mosaic,
                                                   uint32_t sourcePlane)
    : repeat_(mosaic.repeat), colorPlanes_(mosaic.colorPlanes), sourcePlane_(sourcePlane) {
  // Looks up the plane of each cell once, so that averageBlock need not search for it at every
  // sample. In a usable pattern each entry is below colorPlanes and can index the sums.
  for (uint32_t row = 0; row < repeat_.rows; ++row) {
    for (uint32_t col = 0; col < repeat_.cols; ++col) {
      cellPlanes_[row][col] = mosaic.planeOfCell(row, col);
    }
  }
}

template <typename Sample>
void NalvoDngFastInterpolator::averageBlock(const NalvoDngImage& source, NalvoDngPoint origin,
                                            const NalvoDngRect& block, Sample* pixel) const {
  constexpr bool kIsFloat = std::is_floating_point_v<Sample>;
  // The 64-bit sums cannot overflow with 16-bit samples, and doubles lose less than floats over a
  // large block.
  std::array<std::conditional_t<kIsFloat, double, uint64_t>, kMaxColorPlanes> sums{};
  std::array<uint32_t, kMaxColorPlanes> counts{};

  const size_t step = source.planes();
  // The phase counts from the whole mosaic, so a region that starts at an odd column still finds
  // the right colours.
  const uint32_t firstCell = static_cast<uint32_t>(origin.h + block.left) % repeat_.cols;
  for (int32_t row = block.top; row < block.bottom; ++row) {
    const auto& planes = cellPlanes_[static_cast<uint32_t>(origin.v + row) % repeat_.rows];
    const Sample* samples = source.at<Sample>(row, block.left, sourcePlane_);
    for (uint32_t col = 0, cell = firstCell; col < block.width(); ++col) {
      sums[planes[cell]] += samples[col * step];
      ++counts[planes[cell]];
      // Wraps by comparison, which spares a division for each sample.
      if (++cell == repeat_.cols) cell = 0;
    }
  }
  for (uint32_t plane = 0; plane < colorPlanes_; ++plane) {
    // Half the count makes the integer division round to nearest: a sum of 10 over 4 samples gives
    // (10 + 2) / 4 = 3.
    const uint32_t rounding = kIsFloat ? 0 : counts[plane] / 2;
    // A colour that the block lacks has a sum of 0, and the divisor of 1 makes it 0 instead of
    // dividing by zero.
    pixel[plane] = static_cast<Sample>((sums[plane] + rounding) / std::max(counts[plane], 1U));
  }
}

void NalvoDngFastInterpolator::interpolate(const StageContext& context, const NalvoDngImage& source,
                                           NalvoDngImage& destination) const {
  runOnQuadrants(destination.bounds(), fastInterpolateTask(*this, context, source, destination));
}

void NalvoDngFastInterpolator::interpolate(const StageContext& context, const NalvoDngImage& source,
                                           NalvoDngImage& destination,
                                           const NalvoDngRect& area) const {
  // The axes come from the full image sizes and not from `area`, so quadrants worked on separately
  // agree on the blocks.
  const BlockAxis down(source.height(), destination.height(), repeat_.rows);
  const BlockAxis across(source.width(), destination.width(), repeat_.cols);
  const NalvoDngPoint origin = context.regionOrigin();
  // Cancellation is looked at once per row and leaves the remaining rows unwritten.
  for (int32_t row = area.top; row < area.bottom && !context.isCancelled(); ++row) {
    for (int32_t col = area.left; col < area.right; ++col) {
      const NalvoDngRect block{down.startOf(row), across.startOf(col), down.endOf(row),
                               across.endOf(col)};
      if (source.pixelType() == PixelType::Float) {
        averageBlock(source, origin, block, destination.at<float>(row, col));
      } else {
        averageBlock(source, origin, block, destination.at<uint16_t>(row, col));
      }
    }
  }
}

}  // namespace nalvo::dng
