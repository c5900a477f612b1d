// The Lanczos resize behind nalvo_lanczos, and its exported band task.
#pragma once

#include "transform/common/planes.h"
#include "transform/resize/lanczos_filter.h"

// One band of a Lanczos resize between packed images. The tables cover the whole destination.
struct lanczos_arg {
  int32_t sourceWidth;
  int32_t sourceHeight;
  int32_t resizedWidth;
  int32_t resizedHeight;
  const uint8_t* source;
  uint8_t* destination;  // the band's first row
  int32_t channels;
  int32_t firstRow;
  int32_t rows;
  const float* lookup;
  const nalvo::transform::LanczosWeights* columnWeights;
  const nalvo::transform::LanczosWeights* rowWeights;
  const int32_t* columnPositions;
  const int32_t* rowPositions;
};

NALVO_EXPORT void _resize_lanczos_tp(lanczos_arg* band);

namespace nalvo::transform {

// For buffers that exist and sizes that are not empty. False when memory ran out, and a plane is
// left unwritten.
bool resizePlanesByLanczos(Layout layout, const uint8_t* source, Extent sourceSize,
                           uint8_t* destination, Extent resized);

}  // namespace nalvo::transform
