// Clipped copies from gray and RGB to RGBA.
#include "dng/front/rgba_canvas.h"

#include <algorithm>

#include "dng/pipeline/render/render_rows.h"

namespace nalvo::dng {
namespace {

// Fills a caller's RGBA buffer from 8-bit gray or RGB rows. An image is first reduced by rowsOf to
// the rows of one area, and draw then clips those rows to the canvas. Rows of three planes are
// converted in one bulk call, others row by row through expandRow.
constexpr uint32_t kRgbSize = 3;
constexpr uint8_t kOpaque = 255;

void expandRow(const uint8_t* in, uint32_t planes, uint8_t* out, uint32_t width) {
  // With fewer than three planes a step of 0 reads the first sample for red, green and blue alike.
  // Planes past the third are passed over, since the input advances by the full plane count.
  const uint32_t step = planes >= kRgbSize ? 1 : 0;
  for (uint32_t x = 0; x < width; ++x, in += planes, out += kRgbaSize) {
    for (uint32_t channel = 0; channel < kRgbSize; ++channel) out[channel] = in[channel * step];
    out[kRgbSize] = kOpaque;
  }
}

}  // namespace

PixelRows rowsOf(const NalvoDngImage& image, const NalvoDngRect& area) {
  const NalvoDngRect inside = area & image.bounds();
  return {image.at<uint8_t>(inside.top, inside.left), size_t{image.width()} * image.planes(),
          inside.width(), inside.height(), image.planes()};
}

void RgbaCanvas::clear() const { std::fill_n(pixels, kRgbaSize * width * height, 0); }

void RgbaCanvas::draw(const PixelRows& source, uint32_t row, uint32_t col) const {
  // This also keeps the unsigned subtractions below from wrapping.
  if (row >= height || col >= width) return;
  const uint32_t rows = std::min(source.height, height - row);
  const uint32_t cols = std::min(source.width, width - col);
  // kRgbaSize is a size_t, so the offsets are computed in that type and not in 32 bits.
  const size_t stride = kRgbaSize * width;
  uint8_t* corner = pixels + stride * row + kRgbaSize * col;
  if (source.planes == kRgbSize) {
    BgrToBgra(source.first, cols, rows, source.stride, corner, stride, kOpaque);
    return;
  }
  for (uint32_t y = 0; y < rows; ++y) {
    expandRow(source.first + source.stride * y, source.planes, corner + stride * y, cols);
  }
}

void convertRGB2RGBA(uint8_t* destination, uint32_t destinationWidth, uint32_t destinationHeight,
                     const uint8_t* source, uint32_t sourceWidth, uint32_t sourceHeight) {
  const RgbaCanvas canvas{destination, destinationWidth, destinationHeight};
  canvas.clear();
  canvas.draw({source, size_t{sourceWidth} * kRgbSize, sourceWidth, sourceHeight, kRgbSize});
}

}  // namespace nalvo::dng
