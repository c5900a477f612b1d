// Fills the function slots of a decoder's output state from its frame and its plan.
#pragma once

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// The inverse DCT and the range-limit table of every component.
void chooseTransforms(JpegInfo& jpeg);

// Leaves the slot empty when rows have to pass the upsampler and the converter.
void chooseDirectWriter(JpegInfo& jpeg);

// False for an unknown colour space.
[[nodiscard]] bool chooseConverter(JpegInfo& jpeg);

}  // namespace nalvo::jpeg
