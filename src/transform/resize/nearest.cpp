// The nearest-sample resize of four-byte pixels.
#include <cstring>

#include "nalvo/transform/resize.h"
#include "transform/resize/area_rows.h"

namespace nalvo::transform {
namespace {

// The source sample of each output along one axis: the middle of its cell.
SampleCursor nearestSamples(int64_t sourceExtent, int64_t resizedExtent) {
  const int64_t ratio = sourceExtent / resizedExtent;
  // Whole ratios round the middle upwards.
  if (ratio >= 2 && sourceExtent % resizedExtent == 0) return {(ratio + 1) / 2, ratio, 1};
  return {sourceExtent, 2 * sourceExtent, 2 * resizedExtent};
}

void resizeNearest(const uint8_t* source, uint8_t* out, Extent sourceSize, Extent resized) {
  constexpr ptrdiff_t kPixelBytes = 4;
  const ConstRows sourceRows{source, sourceSize.width * kPixelBytes};
  const SampleCursor firstColumn = nearestSamples(sourceSize.width, resized.width);
  SampleCursor rows = nearestSamples(sourceSize.height, resized.height);
  for (int y = 0; y < resized.height; ++y) {
    const uint8_t* row = sourceRows[rows.next()];
    SampleCursor columns = firstColumn;
    for (int x = 0; x < resized.width; ++x, out += kPixelBytes) {
      std::memcpy(out, row + columns.next() * kPixelBytes, kPixelBytes);
    }
  }
}

}  // namespace
}  // namespace nalvo::transform

using namespace nalvo::transform;

const uint8_t* nalvo_resize_nearest_rgba8888(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                             int32_t srcHeight, int32_t dstWidth,
                                             int32_t dstHeight) {
  const Extent sourceSize{srcWidth, srcHeight};
  const Extent resized{dstWidth, dstHeight};
  if (src != nullptr && dst != nullptr && !sourceSize.isEmpty() && !resized.isEmpty()) {
    resizeNearest(src, dst, sourceSize, resized);
  }
  return src;
}
