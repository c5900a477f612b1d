/* JPEG decoding: whole images on one thread or several, regions, and band after band.
 *
 * Every function works on a decode job (nalvo/dec_info.h), which names the source, the color
 * type and the options. Output rows are packed, and the caller owns every output buffer. Unless
 * a function says otherwise it gives 1 for success and 0 for failure or cancel.
 *
 * A region's origin and size each travel as one 64-bit value, made with NALVO_PACK_PAIR, and are
 * counted in pixels of the scaled image. */
#pragma once

#include <stdint.h>

#include "nalvo/dec_info.h"

NALVO_BEGIN_DECLS

/** Packs (x, y) or (width, height). */
#define NALVO_PACK_PAIR(first, second) \
  ((uint64_t)(uint32_t)(first) | ((uint64_t)(uint32_t)(second) << 32))

/* ---- Whole images ---- */

/** Decodes the job's JPEG on the calling thread into `buffer`, which holds width x height pixels.
 * When the job has a region, width x height is the size of the scaled image and the buffer holds
 * only the region. */
NALVO_API int NALVODRUV_DecodeJPEG(DecInfo* job, void* buffer, uint32_t width, uint32_t height);

/** The same picture as NALVODRUV_DecodeJPEG, decoded on several threads when the image is large,
 * sequential and reduced by a power of two. `sampleSize` is the reduction that the caller has in
 * mind; the actual ratio holds where the two differ. All threads are joined before it returns. */
NALVO_API int NALVODRUV_PDecodeJPEG(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                                    int32_t sampleSize);

/** One strategy of NALVODRUV_PDecodeJPEG: about four bands that begin at restart markers, one
 * thread each. The job must have been probed (NALVODRUV_Parser). */
NALVO_API int NALVODRUV_PDecodeJPEG_RST(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                                        int32_t sampleSize);

/** Another strategy: a second thread decodes the lower 40 % of the rows. */
NALVO_API int NALVODRUV_PDecodeJPEG_No_RST(DecInfo* job, void* buffer, uint32_t width,
                                           uint32_t height, int32_t sampleSize);

/* ---- Regions ---- */

/** Passes once over the compressed data and keeps a region map in the job, with which a region
 * costs only its own pixels. The job needs NALVO_OPTION_KEEP_STATE, and gets one attempt.
 * NALVODRUV_AbortJPEGIter or NALVODRUV_DestroyJpegInfo releases the map. */
NALVO_API int NALVODRUV_ScanHuffmanInfo(DecInfo* job);

/** Frees the decoder that the job keeps, and with it the region map. Returns 1, or 0 for null. */
NALVO_API int NALVODRUV_DestroyJpegInfo(DecInfo* job);

/** Decodes one rectangle of the image as scaled to width x height. `buffer` holds the rectangle;
 * the part of it that overhangs the image stays unwritten. Several threads may decode regions of
 * one job at once after its map is built. A FILE source has no regions. */
NALVO_API int NALVODRUV_DecodeRegion(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                                     uint64_t origin, uint64_t size, uint32_t sampleSize);

/** NALVODRUV_DecodeRegion with the lower half of a tall region on a second thread. */
NALVO_API int NALVODRUV_PDecodeRegion(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                                      uint64_t origin, uint64_t size, uint32_t sampleSize);

/** NALVODRUV_DecodeRegion with a tall region cut into stripes that two threads share. */
NALVO_API int NALVODRUV_P2DecodeRegion(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                                       uint64_t origin, uint64_t size, uint32_t sampleSize);

/** Makes a child job for one region, which can be cancelled on its own. The caller destroys it with
 * NALVODRUV_DestroyDecInfo, before the parent and its map. Null on failure. */
NALVO_API DecInfo* NALVODRUV_CreateRegionDecoderInstance(DecInfo* job, uint64_t origin,
                                                         uint64_t size, uint32_t sampleSize);

/** Decodes the region of such a child. The child gives its parent's map back afterwards. */
NALVO_API int NALVODRUV_DecodeRegionBase(DecInfo* child, void* buffer, uint32_t width,
                                         uint32_t height);

/** NALVODRUV_PDecodeRegion on such a child. */
NALVO_API int NALVODRUV_PDecodeRegionBase(DecInfo* child, void* buffer, uint32_t width,
                                          uint32_t height, uint64_t origin, uint64_t size,
                                          uint32_t sampleSize);

/* ---- Band by band ---- */

/** Results of the band calls. */
enum {
  NALVO_BAND_FAILED = 0,
  NALVO_BAND_DONE = 1,
  NALVO_BAND_NO_DECODER = 3, /**< only from NALVODRUV_AbortJPEGIter */
  NALVO_BAND_MORE = 4,
  NALVO_BAND_CANCELLED = 6
};

/** Bits of the band mode. */
enum {
  NALVO_BAND_AT_BUFFER_START = 1, /**< each band starts the buffer; else it lands at its own rows */
  NALVO_BAND_KEEP_REGION_MAP = 2  /**< a finished baseline decode leaves a region map in the job */
};

/** The decoder's state at the start of a row of MCUs, from which a later decode resumes. Callers
 * store these records, so the 68 little-endian bytes are fixed. All zero means "no record". */
struct MidPoint {
  uint32_t sourceSize;
  uint16_t imageWidth;
  uint16_t imageHeight;
  uint32_t sourcePosition; /**< the next unread byte is at sourcePosition - bytesLeft */
  uint32_t pendingMarker;
  uint32_t bitBuffer;
  uint32_t reserved0;
  uint16_t bytesLeft;
  int16_t restartsToGo;
  uint8_t insufficientData;
  uint8_t reserved1;
  uint16_t nextRestartNumber;
  int32_t bitCount;
  uint16_t reserved2;
  int16_t dcPredictors[4];
  uint16_t reserved3;
  uint32_t outputRow;
  uint32_t imcuRow;
  uint32_t inputImcuRow;
  uint32_t controllerImcuRow;
  uint32_t reserved4;
};

/** Creates the job's band decoder for an output of width x height, and one more decoder for each
 * mid-point loaded into the job. Gives NALVO_BAND_DONE when they are ready; a progressive image
 * gives NALVO_BAND_MORE, "call again", a few times first. After a finished decode it starts over.
 */
NALVO_API int NALVODRUV_PrepareJPEGIter(DecInfo* job, uint32_t width, uint32_t height);

/** The first half of NALVODRUV_PrepareJPEGIter, which also honours the thumbnail option.
 * `buffer` may be null. */
NALVO_API int NALVODRUV_InitJPEGIter(DecInfo* job, void* buffer, uint32_t width, uint32_t height);

/** Decodes the next `bandRows` rows (even, not 0). width x height is the prepared size, and
 * `buffer` holds all of it unless the mode has NALVO_BAND_AT_BUFFER_START. Then it holds one band,
 * except that the chroma of I420, NV12 and NV21 still starts width x height bytes in; that mode
 * serves neither rotations nor the other YUV layouts, and a decode keeps the placement of its first
 * call. Every result but NALVO_BAND_MORE ends the decode. */
NALVO_API int NALVODRUV_DecodeJPEGIter(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                                       uint32_t mode, uint32_t bandRows);

/** NALVODRUV_DecodeJPEGIter with context rows around the band, for filters that reach across its
 * edges; the image's first and last rows are repeated. The mode must have
 * NALVO_BAND_AT_BUFFER_START. For packed color types the buffer holds 1 + bandRows + 1 rows. For
 * I420, NV12 and NV21 it holds 2 + bandRows + 2 rows of luma, then the chroma plane or planes with
 * 1 + bandRows / 2 + 1 rows each. */
NALVO_API int NALVODRUV_DecodeJPEGIter4BDX(DecInfo* job, void* buffer, uint32_t width,
                                           uint32_t height, uint32_t mode, uint32_t bandRows);

/** The same on a chosen decoder: index 1 is the one that starts at the top, index k + 1 the one
 * that starts at mid-point k. The first band of a mid-point decoder begins at the first multiple
 * of `bandRows` at or below the mid-point; context rows above the mid-point repeat its first row.
 * The decoder stays in the job until NALVODRUV_AbortJPEGIter. */
NALVO_API int NALVODRUV_DecodeJPEGMidpIter4BDX(DecInfo* job, void* buffer, uint32_t width,
                                               uint32_t height, uint32_t mode, int32_t index,
                                               uint32_t bandRows);

/** The rows that the band decoder has delivered; 0 without one. */
NALVO_API uint32_t NALVODRUV_GetCurOutputRow(DecInfo* job);

/** The image row at which prepared mid-point `index` (from 1; 0 counts as 1) starts, divided by
 * `divisor`. 0 when there is no such mid-point or the divisor is 0. From this call on the band
 * decoder records a region map. */
NALVO_API int32_t NALVODRUV_GetJPEGMidPoint(DecInfo* job, int32_t divisor, int32_t index);

/** Releases the job's band decoders and its region map; safe after any result. Gives
 * NALVO_BAND_DONE when there was the map of a sequential image, NALVO_BAND_MORE for any other
 * decoder and NALVO_BAND_NO_DECODER when there was nothing to release. */
NALVO_API int NALVODRUV_AbortJPEGIter(DecInfo* job);

/* ---- Two-call adaptor for image frameworks ---- */

/** Reads the header and stores the output size, the image size divided by `sampleSize` and rounded
 * up, in the job. */
NALVO_API int NALVODRUV_SkiaInitializeJPEG(DecInfo* job, uint32_t sampleSize);

/** Decodes into a buffer of that size and releases what the first call made. Gives 1, 0, or 6 after
 * a cancel. A sequential image that breaks after half of its rows, and a damaged progressive one
 * at 1/8, count as decoded. */
NALVO_API int NALVODRUV_SkiaDecodeJPEG(DecInfo* job, void* buffer, uint32_t sampleSize);

/* ---- Helpers ---- */

/** The largest of 8, 4, 2 and 1 that reduces the image no further than the target; 0 when an
 * argument is below 1. */
NALVO_API int getSampleSize(int32_t imageWidth, int32_t imageHeight, uint32_t targetWidth,
                            uint32_t targetHeight);

/** getSampleSize with 16 as the largest answer. */
NALVO_API int getSampleSize2(int32_t imageWidth, int32_t imageHeight, uint32_t targetWidth,
                             uint32_t targetHeight);

/** 1 when the target is the image reduced by one power of two, 1 to 32, on both axes; else 0. */
NALVO_API int checkOneToOne(int32_t imageWidth, int32_t imageHeight, int32_t targetWidth,
                            int32_t targetHeight);

/** The decoder's version, as static text. */
NALVO_API const char* DRUVJ_GetVersion(void);

/** Greatest common divisor; `a` when `b` is 0. */
NALVO_API int32_t GCD(int32_t a, int32_t b);

/** Least common multiple, with the product taken in 32 bits; 0 when `b` is 0. */
NALVO_API int32_t LCM(int32_t a, int32_t b);

/** `value` rounded up to a multiple of `powerOfTwo`. */
NALVO_API uint32_t round_up_pow2(uint32_t value, uint32_t powerOfTwo);

NALVO_END_DECLS
