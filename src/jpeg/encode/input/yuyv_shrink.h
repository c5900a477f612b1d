// Shrinking a YUYV picture into I420, as for a thumbnail.
#pragma once

#include <cstdint>

#include "core/export.h"

namespace nalvo::encode {

// Writes one row of words that hold Y, Cb and Cr in ten bits each, Y highest, through the three
// cursors, which move on. An odd row gives luma only; an even row also the chroma of every other
// word.
NALVO_EXPORT void __ruv_jpeg_enc_write_yuv_to_yuv420(const uint32_t* words, uint32_t count,
                                                     uint8_t** y, uint8_t** cb, uint8_t** cr,
                                                     uint32_t rowParity);

// Each pixel of the I420 destination becomes the mean of the four source pixels at the quarter and
// three-quarter points of its span. The stride counts pixels.
NALVO_EXPORT void __ruv_jpeg_enc_down_scale_yuv422(const uint8_t* source, uint32_t sourceWidth,
                                                   uint32_t sourceHeight, uint32_t sourceStride,
                                                   uint8_t* destination, uint32_t width,
                                                   uint32_t height);

}  // namespace nalvo::encode
