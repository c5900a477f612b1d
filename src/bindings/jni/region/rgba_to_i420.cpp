// The region decoder's own conversion to I420: video-range BT.601 that rounds down, with the chroma
// of each 2 x 2 block taken from its top-left pixel.
#include "core/checked.h"
#include "nalvo/utility.h"

namespace {

uint8_t weigh(const uint8_t* pixel, int red, int green, int blue, int offset) {
  return static_cast<uint8_t>(((red * pixel[0] + green * pixel[1] + blue * pixel[2]) >> 8) +
                              offset);
}

}  // namespace

void argb88882Yuv420p(uint8_t* out, const uint8_t* rgba, int32_t width, int32_t height) {
  if (!out || !rgba || width < 1 || height < 1) return;
  const size_t columns = width, rows = height;
  for (size_t index = 0; index < columns * rows; ++index) {
    out[index] = weigh(rgba + 4 * index, 66, 129, 25, 16);
  }

  uint8_t* u = out + columns * rows;
  uint8_t* v = u + nalvo::ceilDiv(columns, 2) * nalvo::ceilDiv(rows, 2);
  for (size_t y = 0; y < rows; y += 2) {
    for (size_t x = 0; x < columns; x += 2) {
      const uint8_t* pixel = rgba + 4 * (y * columns + x);
      *u++ = weigh(pixel, -38, -74, 112, 128);
      *v++ = weigh(pixel, 112, -94, -18, 128);
    }
  }
}
