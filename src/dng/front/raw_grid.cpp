// Averages the pixels that the demosaic made of one cell.
#include "dng/front/raw_grid.h"

#include "core/checked.h"

namespace nalvo::dng {
namespace {

uint8_t meanOf(const NalvoDngImage& image, const NalvoDngRect& block, uint32_t plane) {
  uint32_t sum = 0;
  for (int32_t row = block.top; row < block.bottom; ++row) {
    for (int32_t col = block.left; col < block.right; ++col) {
      sum += *image.at<uint8_t>(row, col, plane);
    }
  }
  const uint32_t count = block.width() * block.height();
  return static_cast<uint8_t>((sum + count / 2) / count);
}

}  // namespace

NalvoDngImage reduceToRawGrid(const NalvoDngImage& render, NalvoDngPoint scale) {
  // An opcode may have trimmed the render to an odd size, which leaves the last blocks short.
  const auto rows = static_cast<int32_t>(ceilDiv(render.height(), scale.v));
  const auto cols = static_cast<int32_t>(ceilDiv(render.width(), scale.h));
  NalvoDngImage reduced({0, 0, rows, cols}, render.planes(), PixelType::Uint8);
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t col = 0; col < cols; ++col) {
      const NalvoDngRect block =
          NalvoDngRect{row * scale.v, col * scale.h, (row + 1) * scale.v, (col + 1) * scale.h} &
          render.bounds();
      for (uint32_t plane = 0; plane < render.planes(); ++plane) {
        *reduced.at<uint8_t>(row, col, plane) = meanOf(render, block, plane);
      }
    }
  }
  return reduced;
}

}  // namespace nalvo::dng
