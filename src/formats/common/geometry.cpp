// The fit rule and the placement that the BMP and GIF decoders share.
#include "formats/common/geometry.h"

namespace nalvo::formats {

Size fitSize(Size image, Size target, Fit fit) {
  if (fit == Fit::Stretch) return target;
  if (image.fitsIn(target)) return image;

  const uint64_t heightAtFullWidth = uint64_t{image.height} * target.width / image.width;
  const uint64_t widthAtFullHeight = uint64_t{image.width} * target.height / image.height;
  // A target that has the image's proportions, give or take the rounding, is filled.
  if (target.fitsIn(image) &&
      (heightAtFullWidth == target.height || widthAtFullHeight == target.width)) {
    return target;
  }
  if (image.width > target.width && heightAtFullWidth <= target.height) {
    return {target.width, static_cast<uint32_t>(heightAtFullWidth)};
  }
  return {static_cast<uint32_t>(widthAtFullHeight), target.height};
}

Placement placeCentered(void* out, Size buffer, Size picture, uint32_t pixelSize,
                        Rotation rotation) {
  const Size shown = picture.turned(rotation);
  const ptrdiff_t right = pixelSize;
  const ptrdiff_t down = right * buffer.width;
  uint8_t* topLeft = static_cast<uint8_t*>(out) + (buffer.height - shown.height) / 2 * down +
                     (buffer.width - shown.width) / 2 * right;
  const ptrdiff_t toRightEdge = (shown.width - 1) * right;
  const ptrdiff_t toBottomEdge = (shown.height - 1) * down;
  switch (rotation) {
    case Rotation::By90:
      return {topLeft + toRightEdge, -right, down};
    case Rotation::By180:
      return {topLeft + toRightEdge + toBottomEdge, -down, -right};
    case Rotation::By270:
      return {topLeft + toBottomEdge, right, -down};
    default:
      return {topLeft, down, right};
  }
}

}  // namespace nalvo::formats
