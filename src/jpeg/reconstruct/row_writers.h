// The writers through which the colour converters store one output row each.
#pragma once

#include <cstdint>

#include "core/export.h"

namespace nalvo::jpeg {

struct JpegInfo;

// From full-resolution scaled rows, given from column 0: `count` pixels from the window's left.
NALVO_EXPORT void DRUVJ_YcbcrWriteOutput1to1(JpegInfo* jpeg, const uint8_t* luma, const uint8_t* cb,
                                             const uint8_t* cr, uint32_t count);
NALVO_EXPORT void DRUVJ_GrayWriteOutput1to1(JpegInfo* jpeg, const uint8_t* gray, uint32_t count);
NALVO_EXPORT void DRUVJ_RGBWriteOutput1to1(JpegInfo* jpeg, const uint8_t* red, const uint8_t* green,
                                           const uint8_t* blue, uint32_t count);
NALVO_EXPORT void DRUVJ_CMYKWriteOutput1to1(JpegInfo* jpeg, const uint8_t* cyan,
                                            const uint8_t* magenta, const uint8_t* yellow,
                                            const uint8_t* black, uint32_t count);
NALVO_EXPORT void DRUVJ_YCCKWriteOutput1to1(JpegInfo* jpeg, const uint8_t* luma, const uint8_t* cb,
                                            const uint8_t* cr, const uint8_t* black,
                                            uint32_t count);

// From `count` sums of four packed words.
NALVO_EXPORT void DRUVJ_YcbcrWriteOutput(JpegInfo* jpeg, const uint32_t* sums, uint32_t count);
NALVO_EXPORT void DRUVJ_GrayWriteOutput(JpegInfo* jpeg, const uint32_t* sums, uint32_t count);
NALVO_EXPORT void DRUVJ_RGBWriteOutput(JpegInfo* jpeg, const uint32_t* sums, uint32_t count);

// Both stretch or shrink `sourceCount` pixels to the placed width by picking the nearest, and write
// the area's columns of that.
NALVO_EXPORT void DRUVJ_FastYcbcrWriteOutput(JpegInfo* jpeg, const uint8_t* luma, const uint8_t* cb,
                                             const uint8_t* cr, uint32_t sourceCount);
NALVO_EXPORT void DRUVJ_FastYcbcrUpscaleWriteOutput(JpegInfo* jpeg, const uint8_t* luma,
                                                    const uint8_t* cb, const uint8_t* cr,
                                                    uint32_t sourceCount);

}  // namespace nalvo::jpeg
