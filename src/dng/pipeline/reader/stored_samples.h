// Turns samples as a file stores them into the samples of an image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dng/base/pixel_type.h"

namespace nalvo::dng {

// Infinities become the largest finite value of their format and NaNs become 0, so that neither
// reaches the pipeline.
float DNG_HalfToFloat(uint16_t half);
// Three bytes, the most significant first: a sign, 7 bits of exponent and 16 of mantissa.
float DNG_FP24ToFloat(const uint8_t* bytes);

struct StoredFormat {
  // The type of the image, which must be the smallest that holds `bits`.
  PixelType pixelType = PixelType::Uint16;
  // 8 to 32; for floats 16, 24 or 32.
  uint32_t bits = 16;
  // Integers of other than 8, 16 or 32 bits are packed from the top bit down in either byte order.
  bool bigEndian = false;

  // Each row starts on a byte of its own.
  size_t rowBytes(size_t samples) const { return (samples * bits + 7) / 8; }
};

void unpackRows(const StoredFormat& format, const uint8_t* stored, size_t rows, size_t rowSamples,
                void* samples);

// Undoes horizontal differencing: each element from `stride` on gains the one `stride` before it.
template <typename Element>
void accumulateRow(Element* row, size_t count, size_t stride) {
  for (size_t i = stride; i < count; ++i) row[i] = static_cast<Element>(row[i] + row[i - stride]);
}

// Undoes the floating-point predictor, which stores a row as one block for each byte of
// significance and then differences the bytes. The samples come out big-endian.
void undoFloatPredictor(uint8_t* stored, size_t rows, size_t rowSamples, size_t sampleBytes,
                        size_t stride);

}  // namespace nalvo::dng
