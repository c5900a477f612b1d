// The way back from the doubled render of a staggered mosaic to the grid of its raw image.
#pragma once

#include "dng/base/image.h"

namespace nalvo::dng {

// Each pixel of the result is the mean of a block of `scale` pixels of the 8-bit `render`.
NalvoDngImage reduceToRawGrid(const NalvoDngImage& render, NalvoDngPoint scale);

}  // namespace nalvo::dng
