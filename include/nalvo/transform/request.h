/* The description of a transform job, and the pipeline that carries one out. */
#pragma once

#include <stdint.h>

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

/** A source image, the size it is resized to, and its place in a canvas. The caller owns the record
 * and its buffers; no function keeps them. Color types: 2 I420, 7 RGBA8888, 8 BGRA8888, 18 NV21,
 * 19 NV12. */
typedef struct TransformRequest {
  const uint8_t* source;   /**< the luma plane, or the pixels of a 4-byte image */
  const uint8_t* sourceUV; /**< the chroma pairs of NV21 and NV12 */
  const uint8_t* sourceU;  /**< the chroma planes of I420 */
  const uint8_t* sourceV;
  int32_t sourceWidth;
  int32_t sourceHeight;
  int32_t sourceStride;    /**< pixels from one row to the next; below 1 means the source width */
  int32_t sourcePlaneRows; /**< rows of the luma plane in memory; informative */
  uint32_t sourceColorType;
  uint8_t* destination; /**< holds the whole canvas */
  int32_t resizedWidth;
  int32_t resizedHeight;
  int32_t canvasWidth;
  int32_t canvasHeight;
  int32_t offsetX; /**< the top-left corner of the resized image in the canvas */
  int32_t offsetY;
  uint32_t destinationColorType;
  uint32_t rotation; /**< clockwise: 0, 90, 180 or 270 degrees */
  uint32_t bt709;    /**< non-zero converts colours by BT.709, zero by BT.601 */
} TransformRequest;

/** Resizes the source into the canvas with nx_bilinear, converts the canvas to the destination
 * color type and rotates it; after 90 or 270 degrees its width and height are exchanged.
 *
 * The two color types must be equal, or RGBA8888 and a YUV type (either way), or I420 to NV21 or
 * NV12. Returns 1; or 0 for a refused request (the destination is untouched) or lack of memory. */
NALVO_API int nalvo_image_transform(TransformRequest* request);

/** nalvo_image_transform, then a mirror of the turned image. `mode` is 0 for none, or one of
 * NALVO_FLIP_*. Returns 1 or 0 likewise. */
NALVO_API int nalvo_image_transform2(TransformRequest* request, int32_t mode);

NALVO_END_DECLS
