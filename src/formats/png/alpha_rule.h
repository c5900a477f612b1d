// The alpha rule, through which every PNG pixel passes on its way out, over four choices of
// columns.
//
// Without a tRNS chunk colours are premultiplied. With one they are not, and a pixel that is
// transparent or has the key's colour becomes four zero bytes.
#pragma once

#include "formats/png/reader.h"

// A whole row, in place.
NALVO_EXPORT void substituteTranspColor(const NpngReader* reader, const png_info* info,
                                        uint8_t* row);

// The middle column of every `step`: `outWidth` of them, repeating the last column where the row is
// too short, or for an `outWidth` of 0 as many as the row has.
NALVO_EXPORT void substituteTranspColorSampleSize(const NpngReader* reader, const png_info* info,
                                                  uint8_t* out, const uint8_t* in,
                                                  uint32_t outWidth, uint32_t step);

// The same for the width / step whole steps from column `x` on.
NALVO_EXPORT void substituteTranspColor_SampleSizeCrop(const NpngReader* reader,
                                                       const png_info* info, uint8_t* out,
                                                       const uint8_t* in, uint32_t x,
                                                       uint32_t width, uint32_t step);

// The nearest column for each of `outWidth`.
NALVO_EXPORT void substituteTranspColorResize(const NpngReader* reader, const png_info* info,
                                              uint8_t* out, const uint8_t* in, uint32_t outWidth);
