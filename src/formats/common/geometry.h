// How large a BMP or GIF picture comes out, and where in the caller's buffer its pixels go.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dec_info.h"

namespace nalvo::formats {

// value * numerator / denominator, rounded down, for a result that fits.
constexpr uint32_t scaled(uint32_t value, uint32_t numerator, uint32_t denominator) {
  return static_cast<uint32_t>(uint64_t{value} * numerator / denominator);
}

// The source pixel under the middle of output pixel `index`, along one axis.
constexpr uint32_t nearestSource(uint32_t index, uint32_t sourceLength, uint32_t outputLength) {
  return static_cast<uint32_t>((uint64_t{index} * sourceLength + sourceLength / 2) / outputLength);
}

// The size of `image` in `target`. It never exceeds the target, and it may be empty.
Size fitSize(Size image, Size target, Fit fit);

// Pixel (x, y) of a picture is written at firstPixel + y * rowStep + x * pixelStep.
struct Placement {
  uint8_t* firstPixel = nullptr;
  ptrdiff_t rowStep = 0;
  ptrdiff_t pixelStep = 0;

  uint8_t* row(uint32_t y) const { return firstPixel + y * rowStep; }
};

// Turns `picture` and centres it, rounding towards the top left, in a packed buffer that holds it.
Placement placeCentered(void* out, Size buffer, Size picture, uint32_t pixelSize,
                        Rotation rotation = Rotation::None);

}  // namespace nalvo::formats
