/* Image transforms: resizing, rotation, mirroring and colour conversion of pixel buffers.
 *
 * Rows lie back to back unless a TransformRequest gives a stride, and buffers need no alignment.
 * With cw = (w + 1) / 2 and ch = (h + 1) / 2, an image of w x h pixels takes:
 *
 *   RGB565                       2 * w * h bytes
 *   RGB888                       3 * w * h bytes
 *   RGBA8888, BGRA8888           4 * w * h bytes
 *   I420 ("yuv420")              w * h + 2 * cw * ch bytes: the Y, U and V planes
 *   NV12, NV21                   w * h + 2 * cw * ch bytes: Y, then (U, V) or (V, U) pairs
 *
 * The caller owns every buffer, and a source never overlaps its destination. A null buffer or a
 * size below 1 is refused: nothing is written. Large images are shared among worker threads, which
 * have ended when the call returns.
 */
#pragma once

#include "nalvo/transform/color.h"
#include "nalvo/transform/request.h"
#include "nalvo/transform/resize.h"
#include "nalvo/transform/rotate.h"
