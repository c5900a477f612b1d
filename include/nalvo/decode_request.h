/* The two records that the gallery functions share with the DNG functions. */
#pragma once

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

/** One decode. The caller allocates and zeroes it. */
typedef struct DecodeRequest {
  /** While a decode runs, what a cancel must reach: its DecInfo, or for DNG its decInfo. The
   * library sets and clears it; pass the request to decodeCancel rather than reading it. */
  void* activeHandle;
  int32_t width;          /**< out: before sampling; for DNG, of the default crop */
  int32_t height;         /**< out: as width */
  int32_t sampleSize;     /**< in: the divisor of both sides */
  int32_t colorType;      /**< in: NALVO_COLOR_RGBA8888 or NALVO_COLOR_RGB565 */
  int32_t boundsOnly;     /**< in: non-zero asks only for the size and the image type */
  int32_t imageType;      /**< out: a NALVO_IMAGE_ value; NALVO_IMAGE_UNKNOWN for a DNG */
  int32_t noiseReduction; /**< in: passes of noise reduction, for DNG */
  int32_t result;         /**< out: the NALVO_DNG_ result of NDngDecodeBuffer */
} DecodeRequest;

/** What opening a region decoder gives. The caller allocates and zeroes it. */
typedef struct InstanceInfo {
  void* handle;       /**< a DecInfo, a TileIndexHandle or a DNG decoder */
  void* secondHandle; /**< for DNG, the DngRdSource */
  int32_t width;
  int32_t height;
  int32_t imageType;   /**< a NALVO_IMAGE_ value */
  uint8_t* wholeImage; /**< RGBA8888, for the formats that are decoded whole */
} InstanceInfo;

NALVO_END_DECLS
