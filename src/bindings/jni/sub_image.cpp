// Copying a part of an image.
#include "bindings/jni/sub_image.h"

#include <algorithm>
#include <cstring>

#include "core/checked.h"
#include "core/export.h"
#include "nalvo/utility.h"

namespace nalvo::jni {
namespace {

// Cuts rectangles out of pixel buffers, with every copy ending in this row loop. The exported
// functions check pixel coordinates first, then `between` turns them into a ByteRect, whose x and
// width are in bytes while y and height stay in rows. Packed output is the case where the
// destination stride equals the rectangle's width, and `packRows` returns its end so that a second
// plane can follow the first. The copy is a memcpy, so source and destination must not overlap.
void copyRows(const uint8_t* plane, size_t stride, ByteRect rect, uint8_t* destination,
              size_t destinationStride) {
  for (size_t row = 0; row < rect.height; ++row) {
    std::memcpy(destination + row * destinationStride, plane + (rect.y + row) * stride + rect.x,
                rect.width);
  }
}

// The 64-bit parameters keep the sum from overflowing: a start of 2147483647 and a length of 1
// give 2147483648, which is then refused.
bool spans(int64_t start, int64_t length, int64_t side) {
  return start >= 0 && length >= 1 && start + length <= side;
}

// The rectangle between four edges; it has no rows when they are upside down.
ByteRect between(size_t x0, size_t x1, int32_t y0, int32_t y1, size_t pixelSize) {
  // Needs x1 >= x0, or the unsigned width would wrap. Columns 3 to 7 at 4 bytes a pixel give x =
  // 12 and width = 16. With y0 = 10 and y1 = 4 the maximum is 10, so the height is 0 and not a
  // huge number.
  return {x0 * pixelSize, static_cast<size_t>(y0), (x1 - x0) * pixelSize,
          static_cast<size_t>(std::max(y1, y0) - y0)};
}

// Lets y1 < y0 through, since `between` makes that an empty rectangle. In that case y0 may lie
// beyond the height, because no row is read.
bool edgesFit(int32_t width, int32_t height, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  return x0 >= 0 && y0 >= 0 && x1 >= x0 && x1 <= width && y1 <= height;
}

}  // namespace

uint8_t* packRows(const uint8_t* plane, size_t stride, ByteRect rect, uint8_t* destination) {
  copyRows(plane, stride, rect, destination, rect.width);
  return destination + rect.width * rect.height;
}

NALVO_EXPORT int copySubImageBuffer(const uint8_t* source, int32_t sourceWidth,
                                    int32_t sourceHeight, uint8_t* destination,
                                    int32_t destinationWidth, int32_t destinationHeight,
                                    int32_t bytesPerPixel, int32_t sourceX, int32_t sourceY,
                                    int32_t width, int32_t height, int32_t destinationX,
                                    int32_t destinationY) {
  const bool inside = spans(sourceX, width, sourceWidth) && spans(sourceY, height, sourceHeight) &&
                      spans(destinationX, width, destinationWidth) &&
                      spans(destinationY, height, destinationHeight);
  if (!source || !destination || bytesPerPixel < 1 || !inside) return -1;
  const size_t pixelSize = bytesPerPixel, stride = pixelSize * destinationWidth;
  // These int32 sums cannot overflow, as `spans` has already held them to the source's sides.
  copyRows(source, pixelSize * sourceWidth,
           between(sourceX, sourceX + width, sourceY, sourceY + height, pixelSize),
           destination + destinationY * stride + destinationX * pixelSize, stride);
  return 1;
}

NALVO_EXPORT int getSubImageBuffer(const uint8_t* source, uint8_t* destination, int32_t sourceWidth,
                                   int32_t sourceHeight, int32_t bytesPerPixel, int32_t x0,
                                   int32_t x1, int32_t y0, int32_t y1) {
  if (!source || !destination || bytesPerPixel < 1 ||
      !edgesFit(sourceWidth, sourceHeight, x0, x1, y0, y1)) {
    return 0;
  }
  const size_t pixelSize = bytesPerPixel;
  packRows(source, pixelSize * sourceWidth, between(x0, x1, y0, y1, pixelSize), destination);
  return 1;
}

NALVO_EXPORT int getSubImageBufferForYUV420(const uint8_t* source, uint8_t* destination,
                                            int32_t sourceWidth, int32_t sourceHeight, int32_t x0,
                                            int32_t x1, int32_t y0, int32_t y1) {
  if (!source || !destination || !edgesFit(sourceWidth, sourceHeight, x0, x1, y0, y1)) return 0;
  // An empty or upside-down range succeeds with nothing written.
  if (y1 <= y0) return 1;
  // Chroma is addressed in pairs of bytes, one pair for two columns. Columns 2 to 7 start at pair
  // 1 and take 3 pairs, so the odd last column keeps its chroma.
  const size_t width = sourceWidth, firstPair = x0 / 2, pairs = ceilDiv(x1 - x0, 2);
  destination = packRows(source, width, between(x0, x1, y0, y1, 1), destination);
  // The chroma plane follows the luma directly, and its rows are rounded up to whole pairs: 6
  // bytes for a width of 5. The pixel size of 2 turns pairs into bytes.
  packRows(source + width * sourceHeight, roundUp(width, 2),
           between(firstPair, firstPair + pairs, y0 / 2, y1 / 2, 2), destination);
  return 1;
}

}  // namespace nalvo::jni
