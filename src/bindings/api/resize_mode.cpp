// Which transform serves each resize mode and color type.
#include "bindings/api/resize_mode.h"

#include "transform/resize/area_entries.h"
#include "transform/resize/bilinear.h"
#include "transform/resize/lanczos.h"

namespace nalvo::api {

// Checks the color type and both sizes, then hands the packed image to the bilinear, area or
// Lanczos transform that the mode names.
bool resize(ResizeMode mode, ColorType type, const uint8_t* source, Size from, uint8_t* target,
            Size to) {
  using namespace transform;
  const bool fourBytes = type == ColorType::Rgba8888 || type == ColorType::Bgra8888;
  // The bilinear modes take every type that isYuv420() accepts, the others only NV21 beside the
  // four-byte types.
  const bool known = fourBytes || (isBilinear(mode) ? isYuv420(type) : type == ColorType::Nv21);
  // A side that passes 31 bits becomes negative, and so counts as empty.
  const Extent sourceSize{static_cast<int>(from.width), static_cast<int>(from.height)};
  const Extent resized{static_cast<int>(to.width), static_cast<int>(to.height)};
  if (!known || sourceSize.isEmpty() || resized.isEmpty()) return false;

  const BilinearJob bilinear{source, target, sourceSize, resized, static_cast<uint32_t>(type)};
  // Read by the area and Lanczos cases alone, where NV21 is the only other type left. The bilinear
  // job carries the color type itself.
  const Layout layout = fourBytes ? Layout::FourBytes : Layout::SemiPlanar;
  switch (mode) {
    case ResizeMode::Bilinear:
      return resizeBilinear(bilinear);
    case ResizeMode::BilinearInSteps:
      return resizeBilinearInSteps(bilinear);
    case ResizeMode::Area:
      return resizeArea(
          fourBytes ? kAreaFourBytes : kAreaExactSemiPlanar,
          {SourcePlanes::packed(source, layout, sourceSize), target, sourceSize, resized},
          areaThreadsFor(sourceSize.height));
    case ResizeMode::Lanczos:
      return resizePlanesByLanczos(layout, source, sourceSize, target, resized);
  }
  // Reached when the mode was cast from a number outside the enum.
  return false;
}

}  // namespace nalvo::api
