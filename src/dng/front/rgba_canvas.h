// The caller's RGBA8888 buffer, and the copy of 8-bit pixels into it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dng/base/image.h"

namespace nalvo::dng {

inline constexpr size_t kRgbaSize = 4;

// 8-bit pixels of one gray plane, or of red, green and blue and perhaps more.
struct PixelRows {
  const uint8_t* first;
  size_t stride;
  uint32_t width;
  uint32_t height;
  uint32_t planes;
};

// The part of `area` that lies inside the image, which must be of 8 bits.
PixelRows rowsOf(const NalvoDngImage& image, const NalvoDngRect& area);

struct RgbaCanvas {
  uint8_t* pixels;
  uint32_t width;
  uint32_t height;

  void clear() const;
  // Writes opaque pixels with their corner at (row, col). What does not fit is cut off.
  void draw(const PixelRows& source, uint32_t row = 0, uint32_t col = 0) const;
};

// Clears the destination and copies the top left of a packed RGB image into it.
void convertRGB2RGBA(uint8_t* destination, uint32_t destinationWidth, uint32_t destinationHeight,
                     const uint8_t* source, uint32_t sourceWidth, uint32_t sourceHeight);

}  // namespace nalvo::dng
