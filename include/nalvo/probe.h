/* Probes: what a source holds and how large it is, without decoding it. */
#pragma once

#include "nalvo/dec_info.h"

NALVO_BEGIN_DECLS

/** What a probe found. */
typedef struct ImageInfo {
  uint32_t width, height;
  uint32_t sourceSize;
  uint32_t valid;       /**< 1 when recognised; for a GIF, the number of images */
  uint32_t progressive; /**< a progressive JPEG or an interlaced PNG */
  uint32_t restartInterval;
  uint32_t maxHorizontalSampling; /**< this and the next two stay 0 for a progressive JPEG */
  uint32_t maxVerticalSampling;
  uint32_t componentCount;
  uint32_t startOffset;   /**< input of the JPEG walks: where the JPEG data begins */
  uint32_t hasIccProfile; /**< a JPEG with an APP2 segment */
  uint32_t iccLength;     /**< of the last such segment's share of the profile */
  uint32_t iccOffset;     /**< of that share, in the source */
} ImageInfo;

/** Recognises the source, fills `info` and the job's type, size and header summary, and returns
 * the NALVO_IMAGE_* type. Returns 0 for an unknown or damaged source, and also, with everything
 * filled, for an image beyond 30,000 pixels a side or 225,000,000 in all. */
NALVO_API int NALVODRUV_Parser(DecInfo* job, ImageInfo* info);

/** The type by the first 8 bytes alone, also stored in the job; never an animated GIF. */
NALVO_API int NALVODRUV_GetImageType(DecInfo* job);

/** Probes the source as a JPEG, without storing the type or limiting the area. Returns 1 or 0. */
NALVO_API int NALVODRUV_JpgParser(DecInfo* job, ImageInfo* info);

/** The same for an embedded thumbnail, which it never finds: 1 with a size of 0. */
NALVO_API int NALVODRUV_ThumbnailParser(DecInfo* job, ImageInfo* info);

/** Probes the source as a GIF without testing its signature, and sums the frames' delays, each at
 * least `minimumDelay` milliseconds, into the job. `info` may be null. Returns the type or 0. */
NALVO_API int NALVODRUV_SimpleParserGIF(DecInfo* job, ImageInfo* info, int32_t minimumDelay);

/** Looks for a JPEG inside another file. No container is known: the result and both outputs are 0.
 */
NALVO_API int NALVODRUV_GetJpegOffset(DecInfo* job, uint32_t* offset, uint32_t* length);

/** Reads the header of the JPEG at `info->startOffset` into `info`. Returns 1 or 0. */
NALVO_API int DRUVJ_GetHInfo(IOHandle* io, ImageInfo* info);

/** The thumbnail form of DRUVJ_GetHInfo; it fills nothing and returns 1. */
NALVO_API int DRUVJ_GetThumbInfo(IOHandle* io, ImageInfo* info);

/** The source offset just past the end of the JPEG at `info->startOffset`, or 0. Fills the size
 * and the progressive flag. */
NALVO_API uint32_t DRUVJ_GetEOIOffset(IOHandle* io, ImageInfo* info);

/** Reads the size of a JPEG in memory. Returns 200, or 201 on failure. */
NALVO_API int DRUVJ_GetJPEGResolution(const uint8_t* jpeg, int32_t length, uint32_t* width,
                                      uint32_t* height);

NALVO_END_DECLS
