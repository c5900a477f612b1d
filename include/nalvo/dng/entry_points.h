/* DNG decodes that a decInfo record steers, and the export of all metadata. Pixels are RGBA8888 in
 * packed rows, in the caller's buffer. Besides the results named here, each function that reads a
 * source may return a NALVO_DNG_ERROR_ code.
 */
#pragma once

#include "nalvo/common.h"
#include "nalvo/dng/metadata.h"
#include "nalvo/dng/request.h"

NALVO_BEGIN_DECLS

/* ---- Metadata. No pixel data is read. Zero the records first: not every field is written. ---- */

/** Returns 1, or 0 when the source is no valid DNG. `first` receives an empty model and `second`
 * the file's EXIF. The caller frees `metadata->mMakerNote` and `metadata->iptcBlock` with free().
 */
NALVO_API int32_t parseMetadata(const void* buffer, uint32_t length, CPNalvoDngMetadata* metadata,
                                CPNalvoDngExif* first, CPNalvoDngExif* second);

/** Fills `exif` with the file's EXIF. Returns 1, or 0 when the source has no main image. */
NALVO_API int32_t parseExifInfo(const void* buffer, uint32_t length, CPNalvoDngExif* exif);

/** Tells where in the buffer the XMP packet lies, and fills `exif`. Returns 1, or 0 when there is
 * no packet wholly inside the buffer. */
NALVO_API int32_t parseXMPBuffer(const void* buffer, uint32_t length, int64_t* offset,
                                 int32_t* size, CPNalvoDngExif* exif);

/* ---- Whole images ---- */

/** The size query: fills the size, crop, samples and file levels of `info`. Returns 1, 0 when the
 * source is no valid DNG, or NALVO_DNG_ERROR_UNKNOWN for a null source or one under 16 bytes. */
NALVO_API int32_t parseDNGImageBuffer(const void* buffer, uint32_t length, decInfo* info);

/** parseDNGImageBuffer for a file. */
NALVO_API int32_t parseDNGImage(const char* path, decInfo* info);

/** Clears `pixels`, which holds info->width x info->height x 4 bytes, and writes the default crop
 * into its centre, or the region of `info` into its start. A region is placed by the crop that a
 * size query has left in `info`. Returns 1, or NALVO_DNG_FAILED, which is also the result of a
 * cancelled decode. */
NALVO_API int32_t decodeDNGImageBuffer(const void* buffer, uint32_t length, uint8_t* pixels,
                                       decInfo* info);

/** decodeDNGImageBuffer for a file. */
NALVO_API int32_t decodeDNGImage(const char* path, uint8_t* pixels, decInfo* info);

/* ---- Regions ---- */

/** The size query, which also fills the make and leaves a region decoder that holds the raw image
 * in info->handle. `buffer` must stay until finalizeHandle. Returns 1 or NALVO_DNG_FAILED. */
NALVO_API int32_t parseDNGImageBuffer_for_RD(const void* buffer, uint32_t length, decInfo* info);

/** Decodes the region of `info` from the buffer that info->handle was opened on. `pixels` holds
 * info->width x info->height x 4 bytes, which the region must fit; what lies outside the image
 * stays 0. Returns 1, also when cancelled, or NALVO_DNG_FAILED. Several decodes, each with its own
 * record, may share a handle. */
NALVO_API int32_t decodeDNGImageBuffer_for_RD(const void* buffer, uint32_t length, uint8_t* pixels,
                                              decInfo* info);

/** Makes every later decode on info->handle stop at once with cleared pixels. Returns 0. */
NALVO_API int32_t cancelDecoding_for_RD(decInfo* info);

/** Frees the region decoder in info->handle, if any, and leaves the field as it is. Returns 0. */
NALVO_API int32_t finalizeHandle(decInfo* info);

/** Frees a region decoder, which may be null. Returns 0. */
NALVO_API int32_t NDNG_recycle(void* handle);

/* ---- Previews ---- */

/** Writes the preview's size, 0 x 0 when there is none. Returns 1 or NALVO_DNG_FAILED. */
NALVO_API int32_t parseDNGPreviewImageBuffer(const void* buffer, uint32_t length, uint32_t* width,
                                             uint32_t* height);

/** Writes the preview into `pixels` of width x height x 4 bytes, cut or padded with zeros at the
 * right and bottom. Returns 1, or NALVO_DNG_FAILED with `pixels` untouched. */
NALVO_API int32_t decodeDNGPreviewImageBuffer(const void* buffer, uint32_t length, uint8_t* pixels,
                                              uint32_t width, uint32_t height);

NALVO_END_DECLS
