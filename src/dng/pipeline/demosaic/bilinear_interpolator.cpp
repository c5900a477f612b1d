// Interpolates each colour of a row on its own, then weaves the colours into pixels.
#include "dng/pipeline/demosaic/bilinear_interpolator.h"

#include "dng/pipeline/demosaic/bilinear_rows.h"
#include "dng/pipeline/quadrants.h"

namespace nalvo::dng {
namespace {

// Demosaics an area row by row, computing each colour into a buffer of its own before interleaving
// them into the destination. The constructor prepares one pattern for each colour. The overload
// for a whole image hands its bounds to `runOnQuadrants`, whose task calls the overload for an
// area. That one only reads the patterns and allocates its own buffer, so areas share no scratch
// memory. The task holds references and must not outlive the call that made it.
auto interpolateTask(const NalvoDngBilinearInterpolator& interpolator, const StageContext& context,
                     const NalvoDngImage& source, NalvoDngImage& destination) {
  return [&](const NalvoDngRect& quadrant) {
    interpolator.interpolate(context, source, destination, quadrant);
  };
}

}  // namespace

NalvoDngBilinearInterpolator::NalvoDngBilinearInterpolator(const NalvoDngMosaicInfo& mosaic,
                                                           uint32_t sourcePlane)
    : patterns_(mosaic.colorPlanes), sourcePlane_(sourcePlane) {
  // Must come before the patterns are calculated, because the search for neighbours there runs
  // until it finds a cell of the plane.
  mosaic.requireUsablePattern();
  for (uint32_t plane = 0; plane < patterns_.size(); ++plane) {
    patterns_[plane].doCalculate(mosaic, plane);
  }
}

void NalvoDngBilinearInterpolator::interpolate(const StageContext& context,
                                               const NalvoDngImage& source,
                                               NalvoDngImage& destination) const {
  runOnQuadrants(destination.bounds(), interpolateTask(*this, context, source, destination),
                 Work::Light);
}

void NalvoDngBilinearInterpolator::interpolate(const StageContext& context,
                                               const NalvoDngImage& source,
                                               NalvoDngImage& destination,
                                               const NalvoDngRect& area) const {
  const auto fillWith = [&]<typename Sample>(void (*interpolateRow)(const BilinearRow&, Sample*)) {
    const size_t width = area.width();
    // Holds one output row, plane after plane: with a width of 100, plane 2 starts at 200. Each
    // row overwrites it.
    std::vector<Sample> planeRows(width * patterns_.size());
    // Cancelling takes effect between rows and leaves the remaining ones unwritten.
    for (int32_t row = area.top; row < area.bottom && !context.isCancelled(); ++row) {
      for (size_t plane = 0; plane < patterns_.size(); ++plane) {
        interpolateRow({source, sourcePlane_, context.regionOrigin(), patterns_[plane], row,
                        area.left, area.right},
                       &planeRows[plane * width]);
      }
      interleavePlanes(planeRows.data(), width, patterns_.size(),
                       destination.at<Sample>(row, area.left));
    }
  };
  // The row function passed in also fixes `Sample`, so buffer and destination have its type.
  if (destination.pixelType() == PixelType::Uint16) {
    fillWith(DoBilinearRow16);
  } else {
    fillWith(DoBilinearRow32);
  }
}

}  // namespace nalvo::dng
