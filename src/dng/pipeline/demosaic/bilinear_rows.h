// The row loops of the bilinear demosaic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dng/base/image.h"
#include "dng/pipeline/demosaic/bilinear_pattern.h"

namespace nalvo::dng {

// A stretch of one output row, for one colour.
struct BilinearRow {
  const NalvoDngImage& source;
  uint32_t sourcePlane;
  // Where the source lies in the whole mosaic, which fixes the pattern's phase.
  NalvoDngPoint origin;
  const NalvoDngBilinearPattern& pattern;
  int32_t row;
  int32_t left;
  int32_t right;
};

// These write right - left samples side by side. A tap outside the source moves inward by whole
// repeats of the pattern, which keeps its colour; for a 2 x 2 pattern that mirrors the border.
void DoBilinearRow16(const BilinearRow& row, uint16_t* destination);
void DoBilinearRow32(const BilinearRow& row, float* destination);

// Makes `width` pixels from as many rows of that width, one after the other, as there are planes.
void interleavePlanes(const uint16_t* planeRows, size_t width, size_t planes, uint16_t* pixels);
void interleavePlanes(const float* planeRows, size_t width, size_t planes, float* pixels);

}  // namespace nalvo::dng
