/* The DNG functions of the gallery. Their results are the NALVO_DNG_ codes. */
#pragma once

#include "nalvo/common.h"
#include "nalvo/decode_request.h"
#include "nalvo/dng/request.h"

NALVO_BEGIN_DECLS

/* ---- Whole images ----
 * These decode the default crop, with each side divided by the request's sample size and rounded,
 * as RGB565 for that color type and as RGBA8888 for any other. They read the sample size and the
 * noise reduction from `request`, and leave the size before sampling in it. */

/** Returns pixels that the caller frees with free(), or null. Leaves the code in request->result.
 */
NALVO_API uint8_t* NDngDecodeBuffer(const void* buffer, int32_t length, uint32_t colorType,
                                    DecodeRequest* request);

/** Returns pixels that the caller frees with free(), or null after logging the code. */
NALVO_API uint8_t* NDngDecodeFile(const char* path, uint32_t colorType, DecodeRequest* request);

/** `pixels` must hold the whole output: `capacity` is not consulted. parseDNGImageBuffer and
 * parseDNGImage tell the crop that will be decoded. */
NALVO_API int32_t NDngDecodeBuffer2Buf(const void* buffer, uint32_t length, void* pixels,
                                       uint64_t capacity, int32_t colorType,
                                       DecodeRequest* request);

/** NDngDecodeBuffer2Buf for a file. */
NALVO_API int32_t NDngDecodeFile2Buf(const char* path, void* pixels, uint64_t capacity,
                                     int32_t colorType, DecodeRequest* request);

/** Stops the decode that uses `record`, from any thread. The record must still exist; for the
 * functions above, decodeCancel sees to that. Returns 1, or 0 for null. */
NALVO_API int32_t NDngCancelDecoding(decInfo* record);

/* ---- Region instances ---- */

/** The source of an instance. */
typedef struct DngRdSource {
  const void* buffer; /**< borrowed */
  char* path;         /**< owned */
  uint32_t isFile;
  uint32_t length;
  uint32_t width, height; /**< of the raw image */
  char make[NALVO_DNG_TEXT_SIZE];
  int32_t cropX, cropY, cropWidth, cropHeight;
} DngRdSource;

/** Reads the raw image once, and fills `info` with the decoder as its handle, the DngRdSource as
 * its second handle, and the raw image's size. `buffer` must stay until DngRdDestroy. Returns 1,
 * NALVO_DNG_EMPTY_INSTANCE_SOURCE or NALVO_DNG_INVALID; a file with a lens warp is invalid here. */
NALVO_API int32_t DngNewInstanceBuffer(const void* buffer, int32_t length, InstanceInfo* info);

/** DngNewInstanceBuffer for a file, which the instance keeps open until DngRdDestroy: every region
 * decode reads the file that it opened, whatever is renamed over its name or removed meanwhile. */
NALVO_API int32_t DngNewInstanceFile(const char* path, InstanceInfo* info);

/** Decodes a rectangle, counted from the default crop, as RGBA8888 at full resolution. `vertical`
 * holds the top in its low 32 bits and the bottom in its high ones, `horizontal` the left and the
 * right; all are signed, and bottom and right exclusive. What lies outside the image stays 0, as
 * does everything once the instance is cancelled. `request` gives the noise reduction. Several
 * decodes may share an instance. Returns pixels that the caller frees with free(), or null. */
NALVO_API uint8_t* DngDecodeRegion(uint64_t vertical, uint64_t horizontal, DecodeRequest* request,
                                   void* handle, DngRdSource* source);

/** The same into `pixels`, which holds 4 bytes for each pixel of the rectangle. */
NALVO_API int32_t DngDecodeRegion2Buf(uint64_t vertical, uint64_t horizontal,
                                      DecodeRequest* request, void* handle, DngRdSource* source,
                                      uint8_t* pixels);

/** Makes every later decode of the instance stop at once. Returns 1. */
NALVO_API int32_t CancleDngDecode(void* handle);

/** Frees both halves of an instance; either may be null. Returns 0. */
NALVO_API int32_t DngRdDestroy(void* handle, DngRdSource* source);

/** The raw image's width. Like the getters below, it gives 0 or null for a null source. */
NALVO_API uint32_t getDngWidth(const DngRdSource* source);
/** The raw image's height. */
NALVO_API uint32_t getDngHeight(const DngRdSource* source);
/** The default crop's left edge. */
NALVO_API uint32_t NDngGetCropOriginX(const DngRdSource* source);
/** The default crop's top edge. */
NALVO_API uint32_t NDngGetCropOriginY(const DngRdSource* source);
/** The default crop's width, clamped to the image. */
NALVO_API uint32_t NDngGetCropSizeWidth(const DngRdSource* source);
/** The default crop's height, clamped to the image. */
NALVO_API uint32_t NDngGetCropSizeHeight(const DngRdSource* source);
/** The camera's make, which lives as long as the instance. */
NALVO_API const char* NDngGetExifMake(const DngRdSource* source);

/* ---- Metadata ---- */

/** What a gallery needs to recognise a DNG and to size it. */
typedef struct DngMetaInfo {
  int32_t valid; /**< 1, or 0 with the other fields left alone */
  char make[NALVO_DNG_TEXT_SIZE];
  uint32_t imageWidth, imageHeight;
  uint32_t cropX, cropY, cropWidth, cropHeight; /**< as in the file: not clamped to the image */
} DngMetaInfo;

/** Fills `info`. Returns 1, 0 when the file is no valid DNG, or a NALVO_DNG_ERROR_ code. */
NALVO_API int32_t NDngParseMetaData(const char* path, DngMetaInfo* info);

/** NDngParseMetaData for a buffer. It checks less, so a file that it accepts may not decode. */
NALVO_API int32_t NDngParseMetaDataBA(const void* buffer, int32_t length, DngMetaInfo* info);

/* ---- Previews ---- */

/** Writes the preview's size, 0 x 0 when there is none. Returns 1 or NALVO_DNG_FAILED. */
NALVO_API int32_t parseDNGPreviewImageBuffer2(const void* buffer, uint32_t length, uint32_t* width,
                                              uint32_t* height);

/** parseDNGPreviewImageBuffer2 for a file. */
NALVO_API int32_t parseDNGPreviewImageBuffer_FileName(const char* path, uint32_t* width,
                                                      uint32_t* height);

/** Writes the preview as RGBA8888 into `pixels` of width x height x 4 bytes, cut or padded with
 * zeros at the right and bottom. Without a preview: NALVO_DNG_FAILED, and `pixels` untouched. */
NALVO_API int32_t decodeDNGPreviewImageBuffer2(const void* buffer, uint32_t length, uint8_t* pixels,
                                               uint32_t width, uint32_t height);

/** decodeDNGPreviewImageBuffer2 for a file. */
NALVO_API int32_t decodeDNGPreviewImageBuffer_FileName(const char* path, uint8_t* pixels,
                                                       uint32_t width, uint32_t height);

NALVO_END_DECLS
