/* Rotation and mirroring in place. Buffer sizes are listed in nalvo/transform.h.
 *
 * Both accept color types 2 (I420), 5, 7, 8 (four bytes a pixel), 18 (NV21) and 19 (NV12); rotation
 * also 0 and 9 (RGB565). Results are 1, or 0 with the buffer unchanged.
 */
#pragma once

#include <stdint.h>

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

/** The modes of nalvo_flip. */
enum { NALVO_FLIP_TOP_BOTTOM = 1, NALVO_FLIP_LEFT_RIGHT = 2 };

/** Turns the image clockwise by 90, 180 or 270 degrees; after 90 or 270 it is height x width. Needs
 * one temporary image, and refuses images of 2 GiB or more. */
NALVO_API int nalvo_rotate(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType,
                           int32_t degrees);

/** nalvo_rotate by 90 degrees. */
NALVO_API int nalvo_rotate_90(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType);

/** nalvo_rotate by 180 degrees. */
NALVO_API int nalvo_rotate_180(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType);

/** nalvo_rotate by 270 degrees. */
NALVO_API int nalvo_rotate_270(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType);

/** nalvo_rotate, on worker threads whenever the image is tall enough to share out. */
NALVO_API int nalvo_fast_rotate(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType,
                                int32_t degrees);

/** nalvo_rotate for four-byte pixels, on the calling thread and without a result. */
NALVO_API void nalvo_rotate_8888_neon(uint8_t* buffer, int32_t width, int32_t height,
                                      int32_t degrees);

/** Mirrors the image; mode is NALVO_FLIP_TOP_BOTTOM or NALVO_FLIP_LEFT_RIGHT. */
NALVO_API int nalvo_flip(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType,
                         int32_t mode);

/** nalvo_flip left-right. */
NALVO_API int nalvo_flip_h(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType);

/** nalvo_flip top-bottom. */
NALVO_API int nalvo_flip_v(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType);

/** nalvo_flip on worker threads. */
NALVO_API int nalvo_fast_flip(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType,
                              int32_t mode);

NALVO_END_DECLS
