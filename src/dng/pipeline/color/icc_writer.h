// Writes the ICC profiles of the built-in colour spaces.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "dng/base/matrix.h"
#include "dng/pipeline/color/function_1d.h"

namespace nalvo::dng {

// A version 2.1 display profile of exactly `size` bytes, which must be enough. `toPcs` has three
// columns for RGB and one for gray; `encoding` takes linear values to the space's own.
std::vector<uint8_t> writeDisplayProfile(std::string_view description, const NalvoDngMatrix& toPcs,
                                         const NalvoDng1dFunction& encoding, uint32_t size);

}  // namespace nalvo::dng
