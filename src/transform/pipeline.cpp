// The transform pipeline: resize, convert, rotate and mirror over one request.
#include "core/image_types.h"
#include "core/memory.h"
#include "nalvo/transform.h"
#include "transform/color/converter.h"
#include "transform/resize/bilinear.h"
#include "transform/rotate/rotate.h"

namespace nalvo::transform {
namespace {

// Takes one request through up to four steps: resize into the canvas, convert the color type,
// rotate and mirror. transformImage first checks the destination, the canvas size and the last two
// steps; after the resize and conversion, rotation and mirroring work in place on the destination.
// A step that fails ends the run, and the caller gets 0. The entry without a mode takes the same
// path with no mirror.
constexpr int kNoMirror = 0;

struct Conversion {
  ColorType from;
  ColorType to;
  Converter bt601;
  Converter bt709;
};

// A pair that is not listed is refused, unless both types are equal, which needs no converter. The
// last two rows only rearrange chroma, so one converter serves both matrices.
constexpr Conversion kConversions[] = {
    {ColorType::Rgba8888, ColorType::I420, rgba8888_to_yuv420, rgba8888_to_yuv420_709},
    {ColorType::Rgba8888, ColorType::Nv21, rgba8888_to_nv21, rgba8888_to_nv21_709},
    {ColorType::Rgba8888, ColorType::Nv12, rgba8888_to_nv12, rgba8888_to_nv12_709},
    {ColorType::Nv21, ColorType::Rgba8888, nv21_to_rgba8888, nv21_to_rgba8888_709},
    {ColorType::Nv12, ColorType::Rgba8888, nv12_to_rgba8888, nv12_to_rgba8888_709},
    {ColorType::I420, ColorType::Rgba8888, yuv420_to_rgba8888, yuv420_to_rgba8888_709},
    {ColorType::I420, ColorType::Nv21, yuv420_to_nv21, yuv420_to_nv21},
    {ColorType::I420, ColorType::Nv12, yuv420_to_nv12, yuv420_to_nv12},
};

Converter converterFor(const TransformRequest& request) {
  for (const Conversion& conversion : kConversions) {
    if (conversion.from == static_cast<ColorType>(request.sourceColorType) &&
        conversion.to == static_cast<ColorType>(request.destinationColorType)) {
      return request.bt709 != 0 ? conversion.bt709 : conversion.bt601;
    }
  }
  return nullptr;
}

Extent canvasOf(const TransformRequest& request) {
  return {request.canvasWidth, request.canvasHeight};
}

// The last two steps are checked before the first one writes.
bool canRotateAndMirror(const TransformRequest& request, int mirror) {
  const auto layout = layoutOf(request.destinationColorType);
  if (!layout || (mirror != kNoMirror && !isFlipMode(mirror))) return false;
  // Any other rotation needs a known turn and has to fit the canvas size, since the whole canvas
  // is turned and not just the resized image.
  return request.rotation == 0 ||
         (turnOf(request.rotation) && fitsRotation(*layout, canvasOf(request)));
}

bool resizeInto(uint8_t* canvas, const TransformRequest& request) {
  return resizeBilinear({.source = request.source,
                         .destination = canvas,
                         .sourceSize = {request.sourceWidth, request.sourceHeight},
                         .resized = {request.resizedWidth, request.resizedHeight},
                         .request = &request});
}

bool resizeAndConvert(const TransformRequest& request) {
  if (request.sourceColorType == request.destinationColorType) {
    return resizeInto(request.destination, request);
  }

  const Converter convert = converterFor(request);
  const auto layout = layoutOf(request.sourceColorType);
  if (convert == nullptr || !layout) return false;
  Buffer<uint8_t> resized;
  // The buffer holds the whole canvas in the source's layout, because the resize places its image
  // within the canvas and the converter then covers all of it. An I420 canvas of 640 by 480 takes
  // 460800 bytes.
  if (!resized.allocate(PlaneList(*layout, canvasOf(request)).bytes())) return false;
  if (!resizeInto(resized.data(), request)) return false;
  convert(request.canvasWidth, request.canvasHeight, resized.data(), request.destination);
  return true;
}

bool transformImage(const TransformRequest& request, int mirror) {
  Extent size = canvasOf(request);
  if (request.destination == nullptr || size.isEmpty() || !canRotateAndMirror(request, mirror)) {
    return false;
  }
  if (!resizeAndConvert(request)) return false;

  const uint32_t colorType = request.destinationColorType;
  if (const auto turn = turnOf(request.rotation)) {
    const auto degrees = static_cast<int>(request.rotation);
    // The destination already holds the resized image here, so a failure returns false with its
    // pixels changed.
    if (nalvo_rotate(request.destination, size.width, size.height, colorType, degrees) == 0) {
      return false;
    }
    // The mirror works on the turned image, so it needs the width and height after the turn.
    size = sizeAfter(*turn, size);
  }
  return mirror == kNoMirror ||
         nalvo_flip(request.destination, size.width, size.height, colorType, mirror) != 0;
}

}  // namespace
}  // namespace nalvo::transform

using namespace nalvo::transform;

int nalvo_image_transform(TransformRequest* request) {
  return nalvo_image_transform2(request, kNoMirror);
}

int nalvo_image_transform2(TransformRequest* request, int32_t mode) {
  return request != nullptr && transformImage(*request, mode) ? 1 : 0;
}
