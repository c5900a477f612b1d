// The size of an image in pixels, and the quarter turns that exchange its sides.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nalvo/dec_info.h"

namespace nalvo {

// Clockwise.
enum class Rotation : uint32_t {
  None = 0,
  By90 = NALVO_OPTION_ROTATE_90,
  By180 = NALVO_OPTION_ROTATE_180,
  By270 = NALVO_OPTION_ROTATE_270,
};

constexpr bool isQuarterTurn(Rotation rotation) {
  return rotation == Rotation::By90 || rotation == Rotation::By270;
}

constexpr uint32_t degreesOf(Rotation rotation) {
  return static_cast<uint32_t>(rotation) / NALVO_OPTION_ROTATE_90 * 90;
}

// The turn that an EXIF orientation asks for. Mirrored orientations ask for none.
constexpr Rotation rotationForOrientation(uint32_t orientation) {
  if (orientation == 3) return Rotation::By180;
  if (orientation == 6) return Rotation::By90;
  return orientation == 8 ? Rotation::By270 : Rotation::None;
}

struct Size {
  uint32_t width = 0;
  uint32_t height = 0;

  constexpr bool empty() const { return width == 0 || height == 0; }
  constexpr bool fitsIn(Size other) const { return width <= other.width && height <= other.height; }
  constexpr size_t area() const { return size_t{width} * height; }

  // The size after a rotation, or before it.
  constexpr Size turned(Rotation rotation) const {
    return isQuarterTurn(rotation) ? Size{height, width} : *this;
  }

  friend constexpr bool operator==(Size, Size) = default;
};

}  // namespace nalvo
