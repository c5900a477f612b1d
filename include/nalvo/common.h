/* What every part of the interface shares: linkage, pixel layouts, image types and error codes. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#define NALVO_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define NALVO_BEGIN_DECLS extern "C" {
#define NALVO_END_DECLS }
#else
#define NALVO_BEGIN_DECLS
#define NALVO_END_DECLS
#endif

NALVO_BEGIN_DECLS

/** Color types: the pixel layouts. Each function accepts its own subset. */
enum {
  NALVO_COLOR_RGB565 = 0,       /**< 16 bits, red in the high bits */
  NALVO_COLOR_RGB888 = 1,       /**< bytes R, G, B */
  NALVO_COLOR_I420 = 2,         /**< planes Y, Cb, Cr; chroma halved both ways */
  NALVO_COLOR_YUV_H2V1 = 3,     /**< planes Y, Cb, Cr; chroma of half the width */
  NALVO_COLOR_GRAY = 4,         /**< one byte a pixel */
  NALVO_COLOR_ARGB8888 = 5,     /**< bytes A, R, G, B */
  NALVO_COLOR_RGB565_ALPHA = 6, /**< an RGB565 value, then an alpha byte */
  NALVO_COLOR_RGBA8888 = 7,     /**< bytes R, G, B, A */
  NALVO_COLOR_BGRA8888 = 8,     /**< bytes B, G, R, A */
  NALVO_COLOR_RGB565_ALIAS = 9, /**< written like NALVO_COLOR_RGB565 */
  NALVO_COLOR_INDEXED = 13,     /**< one palette index a byte (GIF) */
  NALVO_COLOR_YUV_H1V2 = 14,    /**< planes Y, Cb, Cr; chroma of half the height */
  NALVO_COLOR_YUV444 = 15,      /**< planes Y, Cb, Cr of one size */
  NALVO_COLOR_YUYV = 17,        /**< bytes Y, Cb, Y, Cr for each two pixels */
  NALVO_COLOR_NV21 = 18,        /**< plane Y, then Cr and Cb interleaved, halved both ways */
  NALVO_COLOR_NV12 = 19         /**< plane Y, then Cb and Cr interleaved, halved both ways */
};

/** Image types, as the probes report them. */
enum {
  NALVO_IMAGE_UNKNOWN = 0,
  NALVO_IMAGE_JPEG = 1,
  NALVO_IMAGE_BMP = 2,
  NALVO_IMAGE_PNG = 3,
  NALVO_IMAGE_GIF = 4,
  NALVO_IMAGE_WBMP = 5,
  NALVO_IMAGE_ANIMATED_GIF = 6, /**< a GIF with several images */
  NALVO_IMAGE_DNG = 7           /**< only from the gallery functions */
};

/** Values of gNALVODRUV_Error. */
enum {
  NALVO_ERROR_NONE = 0,
  NALVO_ERROR_NULL_ARGUMENT = 1,
  NALVO_ERROR_INITIALIZATION = 2,
  NALVO_ERROR_OUT_OF_MEMORY = 4,
  NALVO_ERROR_BAD_DATA = 5, /**< unreadable, truncated or unparsable */
  NALVO_ERROR_SOURCE_KIND = 11,
  NALVO_ERROR_EMPTY_SOURCE = 12,
  NALVO_ERROR_CANNOT_OPEN = 13
};

/** Why the last NALVODRUV_ call failed. One value for the whole process, not one a thread. */
NALVO_API extern int32_t gNALVODRUV_Error;

NALVO_END_DECLS
