// Run-length compressed BMP pixels.
#pragma once

#include "formats/bmp/decoder.h"

// Writes palette colour `index` at out[position], counted in pixels.
NALVO_EXPORT void putPixel(uint8_t* out, const nalvo::formats::bmp::PaletteEntry* palette,
                           ptrdiff_t position, uint8_t index, nalvo::ColorType type);

namespace nalvo::formats::bmp {

// Writes the picture at `size`. Pixels that the data skips are left alone one to one, and count as
// zero when scaling. False when out of memory, or when the data ends before a pixel was put.
bool decodeRunLength(const BMPDecInfo& bmp, Size size, const Placement& placement);

}  // namespace nalvo::formats::bmp
