// The Lanczos resize of some destination rows. It allocates nothing, so a band cannot fail.
#pragma once

#include "transform/common/planes.h"
#include "transform/resize/lanczos_filter.h"

namespace nalvo::transform {

// The kernel works in strips of this many bytes, and a strip holds at least one pixel.
constexpr int kLanczosMostChannels = 1024;

// The source position and the weights of each output along one direction.
struct LanczosAxis {
  const int32_t* positions = nullptr;
  const LanczosWeights* weights = nullptr;

  LanczosAxis from(int output) const { return {positions + output, weights + output}; }
};

struct LanczosImages {
  ConstRows source;
  Extent sourceSize;
  Rows destination;
  Extent destinationSize;  // the rows to write, which may be one band of an image
  int channels = 1;
};

void filterLanczosRows(const LanczosImages& images, LanczosAxis columns, LanczosAxis rows);

}  // namespace nalvo::transform
