// Checks a colour filter pattern and chooses the downscale for a preferred size.
#include "dng/pipeline/demosaic/mosaic_info.h"

#include <algorithm>
#include <cstdlib>

#include "dng/base/rounding.h"
#include "dng/pipeline/demosaic/bilinear_interpolator.h"
#include "dng/pipeline/demosaic/fast_interpolator.h"

namespace nalvo::dng {
namespace {

// Besides refusing extreme sizes, this limit makes sure that the search in getDownScale ends.
constexpr int32_t kMaxDownScale = 64;

bool isWithinLimit(NalvoDngPoint downScale) {
  return downScale.v <= kMaxDownScale && downScale.h <= kMaxDownScale;
}

// Rounds to nearest and returns at least 1: 7 by 4 gives (7 + 2) / 4 = 2. A factor below 1 counts
// as 1, and the 64-bit divisor keeps the addition from overflowing.
int32_t dividedSide(int32_t side, int32_t factor) {
  const int64_t divisor = std::max(factor, 1);
  return static_cast<int32_t>(std::max<int64_t>((side + divisor / 2) / divisor, 1));
}

// The smallest block that makes oblong pixels about square.
NalvoDngPoint squaringStep(double aspectRatio) {
  constexpr double kOblong = 1.8;
  constexpr int32_t kMaxStep = 4;
  // A ratio of 0.5 means pixels half as wide as high, so two columns make one pixel. A ratio of 2
  // takes two rows. Between 1 / 1.8 and 1.8 the step stays 1 by 1.
  NalvoDngPoint step = kNoDownScale;
  if (aspectRatio < 1.0 / kOblong) step.h = std::min(kMaxStep, roundToInt32(1.0 / aspectRatio));
  if (aspectRatio > kOblong) step.v = std::min(kMaxStep, roundToInt32(aspectRatio));
  return step;
}

// One bit for each plane that occurs in a block of the repeating pattern.
uint32_t planesInBlock(const NalvoDngMosaicInfo& mosaic, uint32_t top, uint32_t left,
                       PatternSize block) {
  uint32_t planes = 0;
  for (uint32_t row = top; row < top + block.rows; ++row) {
    for (uint32_t col = left; col < left + block.cols; ++col) {
      // The remainders let a block run over the edge of the pattern into its next repeat. A cell
      // whose colour belongs to no plane sets the bit just above those of allPlanes.
      planes |= 1U << mosaic.planeOfCell(row % mosaic.repeat.rows, col % mosaic.repeat.cols);
    }
  }
  return planes;
}

// Three planes give binary 111.
uint32_t allPlanes(const NalvoDngMosaicInfo& mosaic) { return (1U << mosaic.colorPlanes) - 1; }

// Secures what both interpolators take for granted: a usable pattern, one of the two sample types
// they handle, and a destination pixel with room for each colour. Image sizes are not compared
// here.
void requireMatchingImages(const NalvoDngMosaicInfo& mosaic, const NalvoDngImage& source,
                           const NalvoDngImage& destination, uint32_t sourcePlane) {
  mosaic.requireUsablePattern();
  const PixelType type = source.pixelType();
  if ((type != PixelType::Uint16 && type != PixelType::Float) || destination.pixelType() != type ||
      destination.planes() != mosaic.colorPlanes || sourcePlane >= source.planes()) {
    Throw_dng_error(DngErrorCode::Unknown);
  }
}

}  // namespace

void NalvoDngMosaicInfo::parse(const NalvoDngIFD& ifd, uint32_t colorPlaneCount) {
  if (ifd.photometric != Photometric::Cfa) return;
  repeat = ifd.cfaRepeat;
  pattern = ifd.cfaPattern;
  // The limit keeps the copy below inside planeColors.
  colorPlanes = std::min(colorPlaneCount, kMaxColorPlanes);
  std::copy_n(ifd.cfaPlaneColor.begin(), colorPlanes, planeColors.begin());
  layout = static_cast<CfaLayout>(ifd.cfaLayout);
  greenSplit = ifd.bayerGreenSplit;
}

// Must run before a size or a downscale is asked for, since those are computed from the fields set
// here. Points hold the vertical value first.
void NalvoDngMosaicInfo::postParse(const NalvoDngImage& stage2, const RawModel& model) {
  sourceSize = {static_cast<int32_t>(stage2.height()), static_cast<int32_t>(stage2.width())};
  croppedSize = {roundToInt32(model.defaultCropSize.v.getReal64()),
                 roundToInt32(model.defaultCropSize.h.getReal64())};
  aspectRatio = model.defaultScale.h.getReal64() / model.defaultScale.v.getReal64();
}

void NalvoDngMosaicInfo::requireUsablePattern() const {
  // The repeat is tested first because the block is read from the pattern array. Equality refuses
  // both kinds of mismatch: with three planes, a missing colour gives for instance 011 and a
  // foreign one 1111, and neither is 111.
  if (!repeat.isValid() || planesInBlock(*this, 0, 0, repeat) != allPlanes(*this)) {
    throwBadFormat("NalvoDngMosaicInfo::parse");
  }
}

// The first match wins. If two planes had the same colour, the later one would get no cell, and
// requireUsablePattern would refuse the pattern.
uint32_t NalvoDngMosaicInfo::planeOfCell(uint32_t row, uint32_t col) const {
  uint32_t plane = 0;
  while (plane < colorPlanes && planeColors[plane] != pattern[row][col]) ++plane;
  return plane;
}

NalvoDngPoint NalvoDngMosaicInfo::getFullScale() const {
  if (layout == CfaLayout::EvenColumnsDown || layout == CfaLayout::EvenColumnsUp) return {2, 1};
  if (layout == CfaLayout::EvenRowsRight || layout == CfaLayout::EvenRowsLeft) return {1, 2};
  return {1, 1};
}

bool NalvoDngMosaicInfo::isSafeDownScale(NalvoDngPoint downScale) const {
  if (!repeat.isValid()) return true;
  // A side longer than the repeat holds no further colours, so it is cut to the repeat.
  const PatternSize block{std::min<uint32_t>(downScale.v, repeat.rows),
                          std::min<uint32_t>(downScale.h, repeat.cols)};
  if (block == repeat) return true;
  // Blocks may begin at any phase, so each one is tried. In a 2 x 2 pattern with red and green
  // above green and blue, a block of 1 x 2 lacks blue in the upper row and is not safe.
  for (uint32_t top = 0; top < repeat.rows; ++top) {
    for (uint32_t left = 0; left < repeat.cols; ++left) {
      if ((~planesInBlock(*this, top, left, block) & allPlanes(*this)) != 0) return false;
    }
  }
  return true;
}

uint32_t NalvoDngMosaicInfo::getSizeForDownScale(NalvoDngPoint downScale) const {
  return std::max(dividedSide(croppedSize.v, downScale.v), dividedSide(croppedSize.h, downScale.h));
}

bool NalvoDngMosaicInfo::validSizeDownScale(NalvoDngPoint downScale, uint32_t minimumSize) const {
  return isWithinLimit(downScale) && getSizeForDownScale(downScale) >= minimumSize;
}

NalvoDngPoint NalvoDngMosaicInfo::getDstSize(NalvoDngPoint downScale) const {
  if (downScale == kNoDownScale) {
    const NalvoDngPoint scale = getFullScale();
    // Multiplying as doubles and saturating keeps a huge side from overflowing when it is doubled.
    return {saturate<int32_t>(1.0 * sourceSize.v * scale.v),
            saturate<int32_t>(1.0 * sourceSize.h * scale.h)};
  }
  // Beyond the limit there is no usable size, and the caller gets a default point.
  if (!isWithinLimit(downScale)) return {};
  return {dividedSide(sourceSize.v, downScale.v), dividedSide(sourceSize.h, downScale.h)};
}

NalvoDngPoint NalvoDngMosaicInfo::getDownScale(uint32_t minimumSize, uint32_t preferredSize,
                                               double cropFactor) const {
  NalvoDngPoint best = kNoDownScale;
  if (preferredSize == 0 || !isColorFilterArray()) return best;

  // The requested sizes hold after a further crop, so they are divided by its factor: 1000 pixels
  // at a factor of 0.5 need 2000 here.
  const uint32_t minimum = roundToUint32(minimumSize / cropFactor);
  const int64_t preferred = std::max(minimum, roundToUint32(preferredSize / cropFactor));
  const auto missOf = [&](NalvoDngPoint scale) {
    return std::abs(int64_t{getSizeForDownScale(scale)} - preferred);
  };
  const NalvoDngPoint step = squaringStep(aspectRatio);
  // For a crop of 4000 x 6000 with square pixels, a 2 x 2 pattern with three colours and a
  // preferred size of 1600, multiple 1 is unsafe and skipped. Multiples 2, 3 and 4 give 3000, 2000
  // and 1500, and 5 gives 1200, which misses by 400 instead of 100, so 4 is returned.
  for (int32_t multiple = 1;; ++multiple) {
    const NalvoDngPoint candidate{step.v * multiple, step.h * multiple};
    if (!isSafeDownScale(candidate)) continue;
    // Sizes do not grow with the multiple, so after the first worse candidate no later one can be
    // better. On a tie the larger downscale wins.
    if (!validSizeDownScale(candidate, minimum) || missOf(candidate) > missOf(best)) return best;
    best = candidate;
  }
}

void NalvoDngMosaicInfo::interpolate(const StageContext& context, const NalvoDngImage& source,
                                     NalvoDngImage& destination, NalvoDngPoint downScale,
                                     uint32_t sourcePlane, NalvoDngMatrix* matrices) const {
  if (downScale == kNoDownScale) {
    interpolateGeneric(context, source, destination, sourcePlane);
    return;
  }
  // A downscale of 2 x 2 gives a diagonal of 0.5, 0.5 and 1. The first entry is left as it was,
  // and without a downscale none is written.
  for (uint32_t plane = 1; matrices != nullptr && plane < destination.planes(); ++plane) {
    matrices[plane] = NalvoDngMatrix3x3(1.0 / downScale.v, 1.0 / downScale.h, 1.0);
  }
  // The downscale itself is not handed on: the block size follows from the two images, so the
  // destination must already have the intended size.
  interpolateFast(context, source, destination, sourcePlane);
}

void NalvoDngMosaicInfo::interpolateGeneric(const StageContext& context,
                                            const NalvoDngImage& source, NalvoDngImage& destination,
                                            uint32_t sourcePlane) const {
  // Must come before the interpolator is built, because its constructor relies on the pattern.
  requireMatchingImages(*this, source, destination, sourcePlane);
  NalvoDngBilinearInterpolator(*this, sourcePlane).interpolate(context, source, destination);
}

void NalvoDngMosaicInfo::interpolateFast(const StageContext& context, const NalvoDngImage& source,
                                         NalvoDngImage& destination, uint32_t sourcePlane) const {
  requireMatchingImages(*this, source, destination, sourcePlane);
  NalvoDngFastInterpolator(*this, sourcePlane).interpolate(context, source, destination);
}

}  // namespace nalvo::dng
