// Where in the caller's buffer the planned area lies, for each layout and rotation.
#include "jpeg/reconstruct/row_sink.h"
#include "jpeg/setup/plan_output.h"

namespace nalvo::jpeg {
namespace {

// A picture inside the buffer, in pixels and after rotation.
struct Placement {
  Size buffer;
  Size picture;
  ptrdiff_t x = 0;
  ptrdiff_t y = 0;
};

// A region without placeBand has a buffer of its own size, so its picture fills the buffer from 0,
// 0.
Placement placementOf(const OutputRequest& request, const OutputPlan& plan) {
  if (request.region.enabled && !request.placeBand) {
    const Size region = Size{request.region.width, request.region.height}.turned(plan.rotation);
    return {region, region};
  }
  // plan.plane has been turned by planOutput already, while plan.placed is still upright.
  const Size picture = plan.placed.turned(plan.rotation);
  if (request.fit == Fit::TopLeft) return {plan.plane, picture};
  // planOutput never lets the placed size exceed the plane, so these unsigned differences cannot
  // wrap. A picture 61 wide in a plane of 100 starts at 19, with the spare column on its right.
  return {plan.plane, picture, (plan.plane.width - picture.width) / 2,
          (plan.plane.height - picture.height) / 2};
}

// A rotation starts in another corner of the picture and steps along other edges.
Addressing addressPacked(const Placement& place, Rotation rotation, ptrdiff_t pixelSize) {
  const ptrdiff_t across = pixelSize;
  const ptrdiff_t down = pixelSize * place.buffer.width;
  const ptrdiff_t topLeft = place.x * across + place.y * down;
  const ptrdiff_t toRight = (ptrdiff_t{place.picture.width} - 1) * across;
  const ptrdiff_t toBottom = (ptrdiff_t{place.picture.height} - 1) * down;
  switch (rotation) {
    // An upright 3 by 2 picture becomes 2 by 3. With 4-byte pixels in a tight buffer it starts at
    // byte 4, the top right corner; the next pixel is 8 bytes on, one row down, and the next
    // source row 4 bytes back.
    case Rotation::By90:
      return {.pixelOffset = topLeft + toRight, .pixelStep = down, .rowStride = -across};
    case Rotation::By180:
      return {
          .pixelOffset = topLeft + toRight + toBottom, .pixelStep = -across, .rowStride = -down};
    case Rotation::By270:
      return {.pixelOffset = topLeft + toBottom, .pixelStep = -down, .rowStride = across};
    default:
      return {.pixelOffset = topLeft, .pixelStep = across, .rowStride = down};
  }
}

// Rows are whole groups of two pixels, and the picture starts on a group.
Addressing addressYuyv(const Placement& place) {
  constexpr ptrdiff_t kPixelSize = 2;
  // A width of 5 takes 12 bytes a row, and an x of 1 moves to 2, which is byte 4.
  const ptrdiff_t stride = kPixelSize * roundUp<ptrdiff_t>(place.buffer.width, 2);
  return {.pixelOffset = kPixelSize * roundUp<ptrdiff_t>(place.x, 2) + place.y * stride,
          .pixelStep = kPixelSize,
          .rowStride = stride};
}

Addressing addressPlanar(const Placement& place, ColorType type) {
  const ptrdiff_t width = place.buffer.width;
  const ptrdiff_t height = place.buffer.height;
  const ptrdiff_t across = halvesChromaColumns(type) ? 2 : 1;
  const ptrdiff_t down = halvesChromaRows(type) ? 2 : 1;
  const bool interleaved = type == ColorType::Nv21 || type == ColorType::Nv12;
  const ptrdiff_t chromaSize = interleaved ? 2 : 1;
  const ptrdiff_t chromaStride = ceilDiv(width, across) * chromaSize;
  // The chroma follows width x height luma bytes. A tight 5 by 4 I420 buffer has a chroma stride
  // of 3, with Cb at 20 and Cr at 20 + 3 x 2 = 26. An odd x rounds down to the chroma sample that
  // its pixel shares.
  const ptrdiff_t cb =
      width * height + place.x / across * chromaSize + place.y / down * chromaStride;
  return {.pixelOffset = place.x + place.y * width,
          .cbOffset = cb,
          .crOffset = cb + (interleaved ? 1 : chromaStride * ceilDiv(height, down)),
          .pixelStep = 1,
          .rowStride = width,
          .chromaStride = chromaStride};
}

}  // namespace

std::optional<Addressing> planAddressing(const OutputRequest& request, const OutputPlan& plan) {
  // Nothing to write is not a failure: the caller gets a default Addressing, not nullopt.
  if (!plan.writable || plan.area.empty()) return Addressing{};
  Placement place = placementOf(request, plan);
  constexpr size_t kMostBytesPerPixel = 4;
  // Tested before the unchecked products in the helpers. Four bytes a pixel also covers rows that
  // are rounded up: a YUYV row of one pixel takes exactly 4.
  if (!(CheckedSize(place.buffer.width) * place.buffer.height * kMostBytesPerPixel)
           .as<ptrdiff_t>()) {
    return std::nullopt;
  }

  const Rect band = request.placeBand ? plan.area : Rect{};
  // rotationFor never turns YUV, so the band can simply shift the origin, before the chroma
  // offsets are derived from it.
  if (isYuv(plan.colorType)) {
    place.x += band.left;
    place.y += band.top;
    return isPlanar(plan.colorType) ? addressPlanar(place, plan.colorType) : addressYuyv(place);
  }
  Addressing packed = addressPacked(place, plan.rotation, packedPixelSize(plan.colorType));
  // The band is in upright pixels, so it moves along the steps of the turned picture. In a tight 2
  // by 3 result of By90 with 4-byte pixels, left 1 and top 1 give 4 + 8 - 4 = 8.
  packed.pixelOffset += band.left * packed.pixelStep + band.top * packed.rowStride;
  return packed;
}

}  // namespace nalvo::jpeg
