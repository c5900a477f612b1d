// Four-point sampling of YUYV, with the three channels summed side by side in one word.
#include "jpeg/encode/input/yuyv_shrink.h"

#include "core/memory.h"
#include "jpeg/encode/state/log.h"

namespace nalvo::encode {
namespace {

constexpr int kLumaField = 20;
constexpr int kCbField = 10;
constexpr int kCrField = 0;

// A field holds the sum of four samples, so its top eight bits are their mean.
uint8_t meanOf(uint32_t word, int field) { return static_cast<uint8_t>(word >> (field + 2)); }

uint32_t packedPixel(const uint8_t* row, size_t x) {
  const uint8_t* group = row + x / 2 * 4;
  return uint32_t{row[2 * x]} << kLumaField | uint32_t{group[1]} << kCbField |
         uint32_t{group[3]} << kCrField;
}

// The source position that lies `quarters` quarters into the span of destination `index`.
size_t samplePoint(uint64_t index, uint32_t quarters, uint32_t sourceSize, uint64_t size) {
  return (4 * index + quarters) * sourceSize / (4 * size);
}

}  // namespace

void __ruv_jpeg_enc_write_yuv_to_yuv420(const uint32_t* words, uint32_t count, uint8_t** y,
                                        uint8_t** cb, uint8_t** cr, uint32_t rowParity) {
  for (uint32_t x = 0; x < count; ++x) {
    *(*y)++ = meanOf(words[x], kLumaField);
    if (rowParity % 2 != 0 || x % 2 != 0) continue;
    *(*cb)++ = meanOf(words[x], kCbField);
    *(*cr)++ = meanOf(words[x], kCrField);
  }
}

void __ruv_jpeg_enc_down_scale_yuv422(const uint8_t* source, uint32_t sourceWidth,
                                      uint32_t sourceHeight, uint32_t sourceStride,
                                      uint8_t* destination, uint32_t width, uint32_t height) {
  if (sourceWidth == 0 || sourceHeight == 0 || width == 0) return;
  Buffer<uint32_t> sums;
  if (!sums.allocate(width)) {
    logReason("__ruv_jpeg_enc_down_scale_yuv422", kAllocationFailed, 8400);
    return;
  }
  uint8_t* y = destination;
  uint8_t* cb = y + size_t{width} * height;
  uint8_t* cr = cb + (size_t{width} + 1) / 2 * ((size_t{height} + 1) / 2);
  for (uint32_t row = 0; row < height; ++row) {
    const uint8_t* upper = source + samplePoint(row, 1, sourceHeight, height) * sourceStride * 2;
    const uint8_t* lower = source + samplePoint(row, 3, sourceHeight, height) * sourceStride * 2;
    for (uint32_t x = 0; x < width; ++x) {
      const size_t left = samplePoint(x, 1, sourceWidth, width);
      const size_t right = samplePoint(x, 3, sourceWidth, width);
      sums[x] = packedPixel(upper, left) + packedPixel(upper, right) + packedPixel(lower, left) +
                packedPixel(lower, right);
    }
    __ruv_jpeg_enc_write_yuv_to_yuv420(sums.data(), width, &y, &cb, &cr, row % 2);
  }
}

}  // namespace nalvo::encode
