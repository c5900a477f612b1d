// Crop rounding, and the read area of a region.
#include "dng/front/region.h"

#include <algorithm>
#include <numeric>

#include "dng/pipeline/opcodes/directional_repair.h"

namespace nalvo::dng {
namespace {

// The margins make the pixels of a region equal the whole image's. The demosaic looks no further
// than this or the filter's repeat.
constexpr int64_t kDemosaicMargin = 4;

// A defect that the demosaic reads is itself repaired from pixels still further out.
int64_t repairMarginOf(const NalvoDngIFD& ifd) {
  const bool hasMosaicOpcodes = ifd.opcodeLists[0].count != 0 || ifd.opcodeLists[1].count != 0;
  return hasMosaicOpcodes ? kBadColumnReach : 0;
}

// One direction of the raw image.
struct Axis {
  int64_t activeSize;
  int64_t cropOrigin;
  int64_t cropSize;
  int64_t filterRepeat;
  int64_t blackRepeat;
  int64_t repairMargin;
};

struct AxisPlan {
  int32_t readStart;
  int32_t readEnd;
  int32_t visibleStart;
  int32_t visibleEnd;
  uint32_t outputStart;
};

std::optional<AxisPlan> planAxis(const Axis& axis, int32_t regionStart, int32_t regionEnd) {
  const int64_t wanted = axis.cropOrigin + regionStart;
  const int64_t start = std::max<int64_t>(wanted, 0);
  const int64_t end = std::min(axis.cropOrigin + regionEnd, axis.activeSize);
  if (start >= end) return std::nullopt;

  // The border that the camera leaves around its crop is the context that it thinks necessary.
  const int64_t minMargin = std::max(kDemosaicMargin, axis.filterRepeat) + axis.repairMargin;
  const int64_t borderAfter =
      axis.cropOrigin != 0 ? axis.activeSize - axis.cropOrigin - axis.cropSize : 0;
  const int64_t readEnd = std::min(end + std::max(borderAfter, minMargin), axis.activeSize);
  int64_t readStart = std::max<int64_t>(start - std::max(axis.cropOrigin, minMargin), 0);

  // Both patterns, and the row parity of staggered layouts, must start in phase.
  const auto repeat = [](int64_t count) { return std::max<int64_t>(count, 1); };
  readStart -=
      readStart % std::lcm(2, std::lcm(repeat(axis.filterRepeat), repeat(axis.blackRepeat)));

  return AxisPlan{static_cast<int32_t>(readStart), static_cast<int32_t>(readEnd),
                  static_cast<int32_t>(start - readStart), static_cast<int32_t>(end - readStart),
                  static_cast<uint32_t>(start - wanted)};
}

int32_t clampedSide(int64_t origin, int64_t side, int64_t imageSide) {
  return static_cast<int32_t>(std::max<int64_t>(std::min(side, imageSide - origin), 0));
}

}  // namespace

Crop Crop::clampedTo(uint32_t imageWidth, uint32_t imageHeight) const {
  return {x, y, clampedSide(x, width, imageWidth), clampedSide(y, height, imageHeight)};
}

Crop roundedCrop(const UrationalPair& origin, const UrationalPair& size) {
  return {roundToInt32(origin.h.getReal64()), roundToInt32(origin.v.getReal64()),
          roundToInt32(size.h.getReal64()), roundToInt32(size.v.getReal64())};
}

std::optional<RegionPlan> planRegion(const NalvoDngIFD& ifd, const Crop& crop,
                                     const NalvoDngRect& region) {
  const PatternSize filter = CheckCFA(ifd.photometric) ? ifd.cfaRepeat : PatternSize{};
  const PatternSize black = ifd.blackLevelRepeat;
  const int64_t repair = repairMarginOf(ifd);
  const auto rows =
      planAxis({ifd.activeArea.height(), crop.y, crop.height, filter.rows, black.rows, repair},
               region.top, region.bottom);
  const auto cols =
      planAxis({ifd.activeArea.width(), crop.x, crop.width, filter.cols, black.cols, repair},
               region.left, region.right);
  if (!rows || !cols) return std::nullopt;
  return RegionPlan{
      .width = region.width(),
      .height = region.height(),
      .readArea = {rows->readStart, cols->readStart, rows->readEnd, cols->readEnd},
      .visible = {rows->visibleStart, cols->visibleStart, rows->visibleEnd, cols->visibleEnd},
      .outputRow = rows->outputStart,
      .outputCol = cols->outputStart};
}

}  // namespace nalvo::dng
