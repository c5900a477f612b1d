/* The record of one DNG request, and the results of the DNG functions. */
#pragma once

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

/** Results. Any function that returns one may also give an error, from -10000 to -9983. */
enum {
  NALVO_DNG_OK = 1,
  NALVO_DNG_FAILED = -1,
  NALVO_DNG_FILE_DECODE_FAILED = -6, /**< or was cancelled */
  NALVO_DNG_EMPTY_INSTANCE_SOURCE = -7,
  NALVO_DNG_INVALID = -8,      /**< not a usable DNG; also a buffer's failed or cancelled decode */
  NALVO_DNG_EMPTY = -9,        /**< an empty buffer, or an output side of 0 */
  NALVO_DNG_UNAVAILABLE = -10, /**< the source cannot be opened, or the output not allocated */

  NALVO_DNG_ERROR_UNKNOWN = -10000, /**< also out of memory */
  NALVO_DNG_ERROR_MEMORY = -9995,
  NALVO_DNG_ERROR_BAD_FORMAT = -9994, /**< damaged or truncated */
  NALVO_DNG_ERROR_MATRIX = -9993,
  NALVO_DNG_ERROR_VERSION = -9985, /**< needs a reader newer than DNG 1.4 */
  NALVO_DNG_ERROR_OVERFLOW = -9984,
  NALVO_DNG_ERROR_WARP_IN_REGION = -9983
};

enum {
  NALVO_DNG_TEXT_SIZE = 256,    /**< of every text slot, its terminating zero included */
  NALVO_DNG_BLACK_LEVELS = 256, /**< 8 rows x 8 columns x 4 samples */
  NALVO_DNG_WHITE_LEVELS = 4    /**< one a sample */
};

/** The caller allocates and zeroes it, a size query fills it, and a decode is steered by it. It
 * owns nothing. It is not the DecInfo of the other formats. */
typedef struct decInfo {
  /** The region decoder, from parseDNGImageBuffer_for_RD until finalizeHandle. */
  void* handle;

  /** In: the size of the output buffer. Out: the raw image's size from a size query, and the
   * region's from a region decode. */
  uint32_t width, height;
  /** Out: the camera make, from the size query that opens a region decoder. */
  char make[NALVO_DNG_TEXT_SIZE];
  /** Out: the default crop; a size query clamps it to the image. */
  int32_t mCropOriginX, mCropOriginY, mCropWidth, mCropHeight;
  /** In: lets the demosaic reduce straight to this size. 0 for an ordinary decode, and for
   * any region, which is cut at full resolution. */
  uint32_t previewLongSide, previewWidth, previewHeight;
  /** In: passes of noise reduction. */
  int32_t count_nr;
  /** In: 1 stops the decode. From another thread, set it with NDngCancelDecoding. */
  int32_t cancel;
  /** In: the region's top, bottom, left and right, counted from the default crop, with bottom and
   * right exclusive; all 0 for none. A decode adds the crop origin to them. */
  int32_t rd_t, rd_b, rd_l, rd_r;

  /** Out: the raw image's samples and levels. */
  uint32_t SamplesPerPixel;
  uint32_t FileBlackLevelRepeatRows, FileBlackLevelRepeatCols;
  double fileBlackLevel[NALVO_DNG_BLACK_LEVELS];
  double fileWhiteLevel[NALVO_DNG_WHITE_LEVELS];

  /** In: levels to use instead. The repeats are from 1 to 8. */
  uint32_t UserBlackLevelRepeatRows, UserBlackLevelRepeatCols;
  double userBlackLevel[NALVO_DNG_BLACK_LEVELS];
  double userWhiteLevel[NALVO_DNG_WHITE_LEVELS];
  /** In: 1 applies the user levels, provided that a size query has filled the file's repeats. */
  int32_t UseInfo;
} decInfo;

NALVO_END_DECLS
