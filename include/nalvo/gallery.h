/* The gallery's decode functions, which take DNG as well and can be cancelled.
 *
 * Unlike those of nalvo/nalvo.h they round: at sample size s the output is roundf(width / s) x
 * roundf(height / s) pixels in single precision, so 101 at s = 2 gives 51. Rows are packed. As
 * there, a sampled BMP or WBMP can leave a strip at the edges unwritten. */
#pragma once

#include "nalvo/dec_info.h"
#include "nalvo/decode_request.h"
#include "nalvo/dng/functions.h"

NALVO_BEGIN_DECLS

/** The NALVO_IMAGE_* type and size of any supported source, or 0. `source` is `length` bytes, or a
 * path when `length` is below 1. For a DNG the size is the raw image's, not its default crop's. */
NALVO_API int NxParserImageCodec(const void* source, int32_t length, uint32_t* width,
                                 uint32_t* height);

/** Decodes a file of any supported format by the request's sample size and color type, and leaves
 * its size and type in the request. Returns pixels that the caller frees with free(), or null: on
 * failure, for a bounds-only request, and for a sample size of 0 unless the file is a DNG. */
NALVO_API uint8_t* decodeFile(const char* path, DecodeRequest* request);

/** decodeFile for `length` bytes in memory. */
NALVO_API uint8_t* decodeByteArray(const uint8_t* buffer, uint32_t length, DecodeRequest* request);

/** Decodes a JPEG, PNG, GIF, BMP or WBMP into the caller's `pixels`, at the request's sample size
 * (below 1 counts as 1). `source` is `length` bytes, or a path when `length` is 0. With `parallel`
 * set, a large JPEG is decoded on several threads. Returns 1 or 0. */
NALVO_API int NxDecodeImage(const void* source, void* pixels, int32_t length, uint32_t colorType,
                            DecodeRequest* request, int32_t parallel);

/** Makes the request's running JPEG or DNG decode fail soon. Safe from any thread at any time.
 * Returns 1, or 0 when there was nothing to cancel. Once it has returned 1 the decode fails, even
 * where it had written its last row. */
NALVO_API int decodeCancel(DecodeRequest* request);

/** Cancels a job, which must still exist, and its children. Returns 1, or 0 for null. */
NALVO_API int NxDecodeCancel(DecInfo* job);

/** As NDngDecodeFile2Buf: 1 on success, else a negative code. */
NALVO_API int32_t NxDecodeDNGFile(const char* path, void* pixels, uint64_t capacity,
                                  uint32_t colorType, DecodeRequest* request);

/** As NDngDecodeBuffer2Buf. */
NALVO_API int32_t NxDecodeDNGByteArray(const uint8_t* buffer, uint32_t length, void* pixels,
                                       uint64_t capacity, uint32_t colorType,
                                       DecodeRequest* request);

/** Reads the make, size and default crop of a DNG file. Returns 1 or 0. */
NALVO_API int NxParseMetadata(const char* path, DngMetaInfo* info);

/** NxParseMetadata for `length` bytes in memory. */
NALVO_API int NxParseMetadataBA(const uint8_t* buffer, uint32_t length, DngMetaInfo* info);

/** Reads the size of the preview in a DNG file. Returns 1 or 0. */
NALVO_API int NxParseDNGPreview_FileName(const char* path, uint32_t* width, uint32_t* height);

/** NxParseDNGPreview_FileName for `length` bytes in memory. */
NALVO_API int NxParseDNGPreview(const uint8_t* buffer, uint32_t length, uint32_t* width,
                                uint32_t* height);

/** Decodes that preview as RGBA8888 into the caller's width x height x 4 bytes. Returns 1 or 0. */
NALVO_API int NxDecodeDNGPreview_FileName(const char* path, uint8_t* pixels, uint32_t width,
                                          uint32_t height);

/** NxDecodeDNGPreview_FileName for `length` bytes in memory. */
NALVO_API int NxDecodeDNGPreview(const uint8_t* buffer, uint32_t length, uint8_t* pixels,
                                 uint32_t width, uint32_t height);

NALVO_END_DECLS
