/* The region decoder: open an image of any supported format once, then decode rectangles of it.
 *
 * A rectangle is given at full resolution as two values made with NALVO_PACK_PAIR: (left, right)
 * and (top, bottom), signed, with right and bottom exclusive. It may overhang the image but must
 * overlap it. For a DNG it counts from the default crop. The request gives the color type
 * (RGBA8888 or RGB565) and the sample size s, which must be 1, 2, 4, or 8 and more. The output is
 * (right - left) / s by (bottom - top) / s pixels, rounded down, in packed rows.
 *
 * A handle serves one decode at a time. */
#pragma once

#include "nalvo/decode_request.h"
#include "nalvo/jpeg_decode.h"
#include "nalvo/npng.h"

NALVO_BEGIN_DECLS

/** The kind of a handle that the Java binding made around the platform's region decoder. */
enum { NALVO_REGION_PLATFORM = 8 };

typedef struct RegionDecoderHandle {
  void* handle;        /**< a DecInfo, a TileIndexHandle, a DNG decoder or a JNI reference */
  void* secondHandle;  /**< for a DNG, its DngRdSource */
  uint32_t kind;       /**< a NALVO_IMAGE_* type, or NALVO_REGION_PLATFORM */
  void* sourceCopy;    /**< for whoever made the handle; the library never frees it */
  uint8_t* wholeImage; /**< a BMP, GIF or WBMP, decoded once as RGBA8888 */
} RegionDecoderHandle;

/** Opens a file and leaves its size in the zeroed `info`. Null on failure. End it with recycle. */
NALVO_API RegionDecoderHandle* newInstanceFile(const char* path, InstanceInfo* info);

/** The same for `length` bytes in memory, which are read in place and must outlive the handle. */
NALVO_API RegionDecoderHandle* newInstanceByteArray(const void* buffer, int32_t length,
                                                    InstanceInfo* info);

/** Decodes a rectangle into a new buffer that the caller frees with free(); what lies outside the
 * image is 0. Null on failure, and for RGB565 unless the image is a JPEG. */
NALVO_API uint8_t* decodeRegion(RegionDecoderHandle* decoder, uint64_t leftRight,
                                uint64_t topBottom, DecodeRequest* request);

/** Decodes a rectangle into the caller's `pixels` of width x height, which should be the output
 * size. What lies outside the image is left as it was or set to 0. Returns 1 or 0. */
NALVO_API int decodeRegion2(RegionDecoderHandle* decoder, void* pixels, uint32_t width,
                            uint32_t height, uint64_t leftRight, uint64_t topBottom,
                            DecodeRequest* request);

/** From any thread: makes this and every later decode of a JPEG or DNG handle fail. Returns 1, or
 * 0 for another kind. */
NALVO_API int decodeRegionCancel(RegionDecoderHandle* decoder);

/** Frees a handle. Returns 1, but 0 after freeing a DNG handle and for what it cannot free. */
NALVO_API int recycle(RegionDecoderHandle* decoder);

/** The image's width, or 0. For a DNG it is the raw image's, not its default crop's. */
NALVO_API uint32_t getWidth(const RegionDecoderHandle* decoder);
/** Its height, likewise. */
NALVO_API uint32_t getHeight(const RegionDecoderHandle* decoder);

/** The left edge of a DNG's default crop; 0 for other kinds. */
NALVO_API uint32_t getCropOriginX(const RegionDecoderHandle* decoder);
/** Its top edge. */
NALVO_API uint32_t getCropOriginY(const RegionDecoderHandle* decoder);
/** Its width. */
NALVO_API uint32_t getCropSizeWidth(const RegionDecoderHandle* decoder);
/** Its height. */
NALVO_API uint32_t getCropSizeHeight(const RegionDecoderHandle* decoder);

/** The camera make of a DNG, which lives as long as the handle; null for other kinds. */
NALVO_API const char* getExifMake(const RegionDecoderHandle* decoder);

/* ---- The steps beneath ---- */

/** Opens `source` (a path when `length` is 0) as the type in `info->imageType`, which is not DNG,
 * and leaves the decoder and the size in `info`. Returns 1 or 0. */
NALVO_API int NxNewInstance(const void* source, uint32_t length, InstanceInfo* info);

/** Output layouts of the clipping decodes. Only a JPEG has the YUV ones. */
enum {
  NALVO_REGION_RGBA8888 = 0,
  NALVO_REGION_RGB565 = 1,
  NALVO_REGION_I420 = 2,
  NALVO_REGION_NV21 = 18,
  NALVO_REGION_NV12 = 19
};

/** Decodes the part of a rectangle that lies inside a JPEG to its place in `pixels`, which holds
 * width x height; the rest stays as it was, or turns black in a YUV layout. The rectangle counts
 * pixels of the sampled image. Returns 1 or 0. */
NALVO_API int NxDoDecodeRegionEx(DecInfo* job, void* pixels, int32_t x, int32_t y, int32_t width,
                                 int32_t height, uint32_t config, int32_t sampleSize);

/** The same for a PNG. The rectangle is at full resolution, and `pixels`
 * holds (width / sampleSize) x (height / sampleSize). */
NALVO_API int NxDoDecodeRegionPNGEx(TileIndexHandle* index, void* pixels, int32_t x, int32_t y,
                                    int32_t width, int32_t height, uint32_t config,
                                    int32_t sampleSize);

/** The same out of an RGBA8888 image in memory. It copies and never samples. */
NALVO_API int NxDoDecodeRegionStdEx(const uint8_t* image, void* pixels, int32_t imageWidth,
                                    int32_t imageHeight, int32_t x, int32_t y, int32_t width,
                                    int32_t height, uint32_t config, int32_t sampleSize);

NALVO_END_DECLS
