// The first plane of a 16-bit Bayer mosaic, as the bad-pixel repairs see it.
#pragma once

#include <cstdint>
#include <utility>

#include "dng/base/pixel_buffer.h"

namespace nalvo::dng {

// Rows and columns are those of the whole image.
struct BayerPlane {
  const NalvoDngRect& bounds() const { return buffer.area; }
  bool contains(int64_t row, int64_t col) const {
    return row >= bounds().top && row < bounds().bottom && col >= bounds().left &&
           col < bounds().right;
  }
  uint16_t& at(int32_t row, int32_t col) const { return *buffer.at<uint16_t>(row, col); }

  // The phases 0 to 3 put red, green, green and blue at the top left.
  bool isGreen(int32_t row, int32_t col) const {
    return (static_cast<uint32_t>(row) + static_cast<uint32_t>(col) + phase + phase / 2) % 2 == 1;
  }

  // Mirroring about the edge pixel keeps the colour. The result is still outside an image that is
  // not larger than the overshoot.
  int64_t mirroredRow(int64_t row) const {
    return mirrored(row, bounds().top, bounds().bottom - 1);
  }
  int64_t mirroredCol(int64_t col) const {
    return mirrored(col, bounds().left, bounds().right - 1);
  }

  // The same samples with rows and columns exchanged.
  BayerPlane transposed() const {
    BayerPlane turned = *this;
    turned.buffer.area = transposed(bounds());
    std::swap(turned.buffer.steps.row, turned.buffer.steps.col);
    return turned;
  }
  static NalvoDngRect transposed(const NalvoDngRect& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
  }

  NalvoDngPixelBuffer buffer;
  uint32_t phase = 0;

 private:
  static int64_t mirrored(int64_t position, int64_t first, int64_t last) {
    if (position < first) return 2 * first - position;
    return position > last ? 2 * last - position : position;
  }
};

}  // namespace nalvo::dng
