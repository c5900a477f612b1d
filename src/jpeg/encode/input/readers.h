// The readers, which turn one iMCU row of the caller's pixels into the components' sample rows.
//
// Each fills its rows out to whole blocks by repeating the last column and the last row, so that no
// block depends on what was read before it. Each moves the source on and returns 1.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

// Planar YCbCr and gray.
NALVO_EXPORT int __ruv_jpeg_enc_get_raw_data(JEInfo* encoder);

// NV21 and NV12.
NALVO_EXPORT int __ruv_jpeg_enc_get_raw_yuv420_nv21_data(JEInfo* encoder);

NALVO_EXPORT int __ruv_jpeg_enc_get_raw_yuyv_data(JEInfo* encoder);

// Twelve-bit arithmetic that truncates; chroma from the mean of each 2 x 2 group.
NALVO_EXPORT int __ruv_jpeg_enc_get_raw_rgb565_data(JEInfo* encoder);

// Twelve-bit arithmetic that truncates; chroma from the top-left pixel of each 2 x 2 group.
NALVO_EXPORT int __ruv_jpeg_enc_get_raw_rgb888_data(JEInfo* encoder);

// Sixteen-bit arithmetic that rounds; chroma of every pixel, then averaged.
NALVO_EXPORT int __ruv_jpeg_enc_get_raw_rgba8888_data(JEInfo* encoder);
NALVO_EXPORT int __ruv_jpeg_enc_get_raw_bgra8888_data(JEInfo* encoder);

// Y0 Cb Y1 Cr groups in rows that hold whole groups only, read as 4:2:0 with the chroma of the even
// rows, or as 4:2:2. No color type selects these two, and they leave the edges unfilled.
NALVO_EXPORT int __ruv_jpeg_enc_get_raw_tolvane422_data(JEInfo* encoder);
NALVO_EXPORT int __ruv_jpeg_enc_get_raw_tolvane422_data_for_yuv422(JEInfo* encoder);

}  // namespace nalvo::encode
