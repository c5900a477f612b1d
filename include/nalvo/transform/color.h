/* Colour conversions, named source layout, "_to_", destination layout. Each reads a width x height
 * image at src and writes every byte of one at dst; buffer sizes are listed in nalvo/transform.h.
 *
 * YUV is in video range unless a function says otherwise.
 */
#pragma once

#include <stdint.h>

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

/* ---- RGB to YUV ----
 * Each 2 x 2 block takes the chroma of its top-left pixel. Alpha is ignored. */

/** RGBA8888 to I420 by BT.601. */
NALVO_API void rgba8888_to_yuv420(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** RGBA8888 to NV12 by BT.601. */
NALVO_API void rgba8888_to_nv12(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** RGBA8888 to NV21 by BT.601. */
NALVO_API void rgba8888_to_nv21(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** RGBA8888 to I420 by BT.709. */
NALVO_API void rgba8888_to_yuv420_709(int32_t width, int32_t height, const uint8_t* src,
                                      uint8_t* dst);

/** RGBA8888 to NV12 by BT.709. */
NALVO_API void rgba8888_to_nv12_709(int32_t width, int32_t height, const uint8_t* src,
                                    uint8_t* dst);

/** RGBA8888 to NV21 by BT.709. */
NALVO_API void rgba8888_to_nv21_709(int32_t width, int32_t height, const uint8_t* src,
                                    uint8_t* dst);

/** RGBA8888 to the full-range YCbCr of JPEG files, in the NV21 layout. */
NALVO_API void rgba8888_to_cbcr21(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/* ---- Repacking ---- */

/** RGBA8888 to little-endian RGB565, keeping the top bits of each channel. */
NALVO_API void rgba8888_to_rgb565(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** NV12 to NV21, or NV21 to NV12. */
NALVO_API void yuv_nv_reverse(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** I420 to NV12. */
NALVO_API void yuv420_to_nv12(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** I420 to NV21. */
NALVO_API void yuv420_to_nv21(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/* ---- YUV to RGB ----
 * Alpha is 255. The converters round in two ways, so the same picture may come out one level apart
 * through two of them, or at two heights. */

/** NV12 to RGBA8888 by BT.601. */
NALVO_API void nv12_to_rgba8888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** NV12 to BGRA8888 by BT.601. */
NALVO_API void nv12_to_bgra8888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** NV12 to RGB888 by BT.601. */
NALVO_API void nv12_to_rgb888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** NV21 to RGBA8888 by BT.601. */
NALVO_API void nv21_to_rgba8888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** NV21 to BGRA8888 by BT.601. */
NALVO_API void nv21_to_bgra8888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** NV21 to RGB888 by BT.601. */
NALVO_API void nv21_to_rgb888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** I420 to RGBA8888 by BT.601. */
NALVO_API void yuv420_to_rgba8888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** I420 to BGRA8888 by BT.601. */
NALVO_API void yuv420_to_bgra8888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

/** NV12 to RGBA8888 by BT.709. */
NALVO_API void nv12_to_rgba8888_709(int32_t width, int32_t height, const uint8_t* src,
                                    uint8_t* dst);

/** NV21 to RGBA8888 by BT.709. */
NALVO_API void nv21_to_rgba8888_709(int32_t width, int32_t height, const uint8_t* src,
                                    uint8_t* dst);

/** I420 to RGBA8888 by BT.709. */
NALVO_API void yuv420_to_rgba8888_709(int32_t width, int32_t height, const uint8_t* src,
                                      uint8_t* dst);

/** nv12_to_rgba8888 for a luma plane and chroma pairs that lie at two addresses. */
NALVO_API void y_uv_nv12_to_rgba8888(int32_t width, int32_t height, const uint8_t* srcY,
                                     const uint8_t* srcUV, uint8_t* dst);

/** nv21_to_rgba8888 for a luma plane and chroma pairs that lie at two addresses. */
NALVO_API void y_uv_nv21_to_rgba8888(int32_t width, int32_t height, const uint8_t* srcY,
                                     const uint8_t* srcUV, uint8_t* dst);

NALVO_END_DECLS
