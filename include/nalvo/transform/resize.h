/* The four scalers. Each reads a srcWidth x srcHeight image and writes a dstWidth x dstHeight one,
 * which need not be cleared; buffer sizes are listed in nalvo/transform.h.
 *
 * Bilinear, Lanczos and the resizes to RGB need working memory, and write nothing without it.
 */
#pragma once

#include <stdint.h>

#include "nalvo/common.h"
#include "nalvo/transform/request.h"

NALVO_BEGIN_DECLS

/* ---- Area resize ----
 * Each pixel is the mean of four samples, at one and three quarters of its cell. The samples are
 * quartered before they are added, so 255 (alpha too) becomes 252, except in nalvo_resize_nv21.
 * A source height below 1 adds nothing: every byte of the resized image is 0 (chroma too), placed
 * and converted as any other would be. */

/** Four-byte pixels in any byte order. */
NALVO_API void nalvo_resize_rgba8888(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                     int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

/** nalvo_resize_rgba8888, always on the calling thread. */
NALVO_API void nalvo_resize_rgba8888_sg(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                        int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

/** Three-byte pixels, always on the calling thread. */
NALVO_API void nalvo_resize_rgb888(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                   int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

/** I420 to I420. */
NALVO_API void nalvo_resize_yuv420(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                   int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

/** NV21 to NV21, or NV12 to NV12. */
NALVO_API void nalvo_resize_nv21(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                 int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

/** Three separate planes to I420. */
NALVO_API void nalvo_resize_y_u_v(const uint8_t* srcY, const uint8_t* srcU, const uint8_t* srcV,
                                  uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                                  int32_t dstWidth, int32_t dstHeight);

/** Three separate planes to RGBA8888, by BT.601. */
NALVO_API void nalvo_resize_y_u_v_to_rgba(const uint8_t* srcY, const uint8_t* srcU,
                                          const uint8_t* srcV, uint8_t* dst, int32_t srcWidth,
                                          int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

/** Three separate planes to BGRA8888, by BT.601. */
NALVO_API void nalvo_resize_y_u_v_to_bgra(const uint8_t* srcY, const uint8_t* srcU,
                                          const uint8_t* srcV, uint8_t* dst, int32_t srcWidth,
                                          int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

/** A luma plane and separate chroma pairs to NV21, or to NV12 for NV12 pairs. */
NALVO_API void nalvo_resize_y_nv21(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst,
                                   int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                   int32_t dstHeight);

/** A luma plane and separate NV21 pairs to RGBA8888, by BT.601. */
NALVO_API void nalvo_resize_y_nv21_to_rgba(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst,
                                           int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                           int32_t dstHeight);

/** A luma plane and separate NV12 pairs to RGBA8888, by BT.601. */
NALVO_API void nalvo_resize_y_nv12_to_rgba(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst,
                                           int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                           int32_t dstHeight);

/** A luma plane and separate NV21 pairs to BGRA8888, by BT.601. */
NALVO_API void nalvo_resize_y_nv21_to_bgra(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst,
                                           int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                           int32_t dstHeight);

/** A luma plane and separate NV12 pairs to BGRA8888, by BT.601. */
NALVO_API void nalvo_resize_y_nv12_to_bgra(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst,
                                           int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                           int32_t dstHeight);

/* ---- Area resize into a canvas ----
 * The request gives the source stride, the resized size, the offset, and the canvas with its
 * buffer. What the image leaves uncovered becomes black. An offset that is negative or beyond the
 * canvas writes nothing. */

/** Four-byte pixels; writes nothing when the resized height exceeds the canvas's. Where the image
 * overhangs the canvas, the request's source and resized sizes are cut down to the visible part. */
NALVO_API void nalvo_resize_rgba8888_keep_ratio(const uint8_t* src, int32_t srcWidth,
                                                int32_t srcHeight, TransformRequest* request);

/** Three separate planes into an I420 canvas. */
NALVO_API void nalvo_resize_y_u_v_keep_ratio(const uint8_t* srcY, const uint8_t* srcU,
                                             const uint8_t* srcV, int32_t srcWidth,
                                             int32_t srcHeight, const TransformRequest* request);

/** Three separate planes into an RGBA8888 canvas, by BT.601. */
NALVO_API void nalvo_resize_y_u_v_to_rgba_keep_ratio(const uint8_t* srcY, const uint8_t* srcU,
                                                     const uint8_t* srcV, int32_t srcWidth,
                                                     int32_t srcHeight,
                                                     const TransformRequest* request);

/** Three separate planes into a BGRA8888 canvas, by BT.601. */
NALVO_API void nalvo_resize_y_u_v_to_bgra_keep_ratio(const uint8_t* srcY, const uint8_t* srcU,
                                                     const uint8_t* srcV, int32_t srcWidth,
                                                     int32_t srcHeight,
                                                     const TransformRequest* request);

/** A luma plane and separate chroma pairs into an NV21 canvas, or an NV12 one for NV12 pairs. */
NALVO_API void nalvo_resize_y_nv21_keep_ratio(const uint8_t* srcY, const uint8_t* srcUV,
                                              int32_t srcWidth, int32_t srcHeight,
                                              const TransformRequest* request);

/** A luma plane and separate NV21 pairs into an RGBA8888 canvas, by BT.601. */
NALVO_API void nalvo_resize_y_nv21_to_rgba_keep_ratio(const uint8_t* srcY, const uint8_t* srcUV,
                                                      int32_t srcWidth, int32_t srcHeight,
                                                      const TransformRequest* request);

/** A luma plane and separate NV12 pairs into an RGBA8888 canvas, by BT.601. */
NALVO_API void nalvo_resize_y_nv12_to_rgba_keep_ratio(const uint8_t* srcY, const uint8_t* srcUV,
                                                      int32_t srcWidth, int32_t srcHeight,
                                                      const TransformRequest* request);

/** A luma plane and separate NV21 pairs into a BGRA8888 canvas, by BT.601. */
NALVO_API void nalvo_resize_y_nv21_to_bgra_keep_ratio(const uint8_t* srcY, const uint8_t* srcUV,
                                                      int32_t srcWidth, int32_t srcHeight,
                                                      const TransformRequest* request);

/** A luma plane and separate NV12 pairs into a BGRA8888 canvas, by BT.601. */
NALVO_API void nalvo_resize_y_nv12_to_bgra_keep_ratio(const uint8_t* srcY, const uint8_t* srcUV,
                                                      int32_t srcWidth, int32_t srcHeight,
                                                      const TransformRequest* request);

/* ---- Nearest sample ---- */

/** Copies the four-byte pixel at the middle of each cell. Returns src. */
NALVO_API const uint8_t* nalvo_resize_nearest_rgba8888(const uint8_t* src, uint8_t* dst,
                                                       int32_t srcWidth, int32_t srcHeight,
                                                       int32_t dstWidth, int32_t dstHeight);

/* ---- Bilinear ----
 * For color types 2 (I420), 7, 8 (four bytes a pixel), 18 and 19 (NV21, NV12); any other writes
 * nothing. */

/** With a request (which may be null), the color type, the source size, stride and chroma planes,
 * and the offset come from it, and dst holds its canvas, which is cleared to black first. */
NALVO_API void nx_bilinear(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                           int32_t dstWidth, int32_t dstHeight, uint32_t colorType,
                           const TransformRequest* request);

/** Halves the image repeatedly first, so that a large reduction sees most source pixels. */
NALVO_API void nx_bilinear_ex(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                              int32_t dstWidth, int32_t dstHeight, uint32_t colorType);

/* ---- Lanczos-3 ---- */

/** One plane of interleaved 8-bit channels. */
typedef struct NxImage {
  int32_t width;
  int32_t height;
  int32_t stride; /**< bytes from one row to the next */
  int32_t bytesPerPixel;
  uint8_t* data;
} NxImage;

/** The layouts of nalvo_lanczos. */
enum { NALVO_LANCZOS_RGBA8888 = 0, NALVO_LANCZOS_I420 = 1, NALVO_LANCZOS_SEMI_PLANAR = 2 };

/** Resizes a packed image of 1, 2 or 4 interleaved channels. */
NALVO_API void nalvo_resize_lanczos(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                    int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
                                    int32_t channels);

/** Resizes every plane of an image; type is one of the NALVO_LANCZOS layouts. */
NALVO_API void nalvo_lanczos(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                             int32_t dstWidth, int32_t dstHeight, uint32_t type);

/** Resizes on the calling thread. Writes nothing unless both descriptors pass checkNxImage and have
 * the same bytes per pixel. */
NALVO_API void NxTransformLanczos(const NxImage* src, const NxImage* dst);

/** NxTransformLanczos for packed images. */
NALVO_API void resizeLanczos(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                             int32_t dstWidth, int32_t dstHeight, int32_t bytesPerPixel);

/** 1 when the descriptor and its data are non-null and its numbers are at least 1, else 0. */
NALVO_API int checkNxImage(const NxImage* image);

NALVO_END_DECLS
