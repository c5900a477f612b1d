// Which transform serves each resize mode and color type.
#include "bindings/api/resize_mode.h"

#include "nalvo/transform.h"

namespace nalvo::api {
namespace {

void lanczosSemiPlanar(const uint8_t* source, Size from, uint8_t* target, Size to) {
  nalvo_resize_lanczos(source, target, from.width, from.height, to.width, to.height, 1);
  nalvo_resize_lanczos(source + size_t{from.width} * from.height,
                       target + size_t{to.width} * to.height, ceilDiv(from.width, 2),
                       ceilDiv(from.height, 2), ceilDiv(to.width, 2), ceilDiv(to.height, 2), 2);
}

}  // namespace

bool resize(ResizeMode mode, ColorType type, const uint8_t* source, Size from, uint8_t* target,
            Size to) {
  const bool fourBytes = type == ColorType::Rgba8888 || type == ColorType::Bgra8888;
  const bool known = fourBytes || (isBilinear(mode) ? isYuv420(type) : type == ColorType::Nv21);
  if (!known || from.empty() || to.empty() ||
      (from.width | from.height | to.width | to.height) > INT32_MAX)
    return false;

  const auto code = static_cast<uint32_t>(type);
  switch (mode) {
    case ResizeMode::Bilinear:
      nx_bilinear(source, target, from.width, from.height, to.width, to.height, code, nullptr);
      return true;
    case ResizeMode::BilinearInSteps:
      nx_bilinear_ex(source, target, from.width, from.height, to.width, to.height, code);
      return true;
    case ResizeMode::Area:
      (fourBytes ? nalvo_resize_rgba8888 : nalvo_resize_nv21)(source, target, from.width,
                                                              from.height, to.width, to.height);
      return true;
    case ResizeMode::Lanczos:
      if (fourBytes) {
        nalvo_resize_lanczos(source, target, from.width, from.height, to.width, to.height, 4);
      } else {
        lanczosSemiPlanar(source, from, target, to);
      }
      return true;
  }
  return false;
}

}  // namespace nalvo::api
