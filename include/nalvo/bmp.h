/* The BMP and WBMP decoders. */
#pragma once

#include "nalvo/dec_info.h"

NALVO_BEGIN_DECLS

/** Decodes a BMP of 1, 4, 8, 16, 24 or 32 bits a pixel, or an RLE8 one, in the job's color type:
 * RGB565, RGB888, ARGB8888, RGBA8888, BGRA8888 or (except for RLE8) RGB565_ALPHA.
 *
 * The picture is turned as the job's options say, reduced if it does not fit, and centred in `out`,
 * which holds `outWidth` x `outHeight` pixels; the rest of `out` is left alone. With
 * NALVO_OPTION_FIT_PACKED `out` holds just the picture, and with NALVO_OPTION_FIT_STRETCH the
 * picture fills it. A reduced RLE8 picture always fills it. The size of the picture before turning
 * goes into the job's output size.
 *
 * Returns 1, also when the data ends part-way, or 0 with `out` untouched. */
NALVO_API int NALVODRUVI_DecodeBMP(DecInfo* job, void* out, uint32_t outWidth, uint32_t outHeight);

/** Clears the job's format slot. Returns 1, or 0 for null. */
NALVO_API int NALVODRUVI_AbortBMPIter(DecInfo* job);

/** Decodes a type-0 WBMP from a NALVO_IO_PATH or NALVO_IO_MEMORY source in the job's color type:
 * RGB565, RGB888, RGBA8888 or BGRA8888. The picture is reduced if it does not fit and centred in
 * `out`, which holds `outWidth` x `outHeight` pixels. It fills `out` when the job's options are
 * exactly NALVO_OPTION_FIT_STRETCH; no other option has an effect. Returns 1 or 0. */
NALVO_API int NALVODRUVI_DecodeWBMP(DecInfo* job, void* out, uint32_t outWidth, uint32_t outHeight);

NALVO_END_DECLS
