/* The gallery's ways to save a JPEG: compress pixels, resize and compress them, or crop a JPEG.
 *
 * `*block` is a block from malloc of `*capacity` bytes. The encoder may replace it with a larger
 * one, and leaves the JPEG's length in `*capacity`. The caller frees `*block` whatever the result.
 */
#pragma once

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

/** Resize modes. */
enum {
  NALVO_RESIZE_BILINEAR = 0,
  NALVO_RESIZE_BILINEAR_STEPS = 1, /**< halves first, which suits large reductions */
  NALVO_RESIZE_AREA = 2,
  NALVO_RESIZE_LANCZOS = 3
};

/** Writes packed pixels as a JPEG of quality 1..100 into a file, which replaces what the path held
 * only once it is whole (see Files in nalvo/jpeg_encode.h). Returns 1 or 0. */
NALVO_API int compressToFile(const char* path, const uint8_t* pixels, uint32_t width,
                             uint32_t height, uint32_t colorType, uint32_t quality);

/** compressToFile into a block. */
NALVO_API int compressToByte(uint8_t** block, int64_t* capacity, const uint8_t* pixels,
                             uint32_t width, uint32_t height, uint32_t colorType, uint32_t quality);

/** compressToFile after a resize. When the size changes, `pixels` must be RGBA8888 whatever
 * `colorType` says. */
NALVO_API int resizeCompressToFile(const char* path, const uint8_t* pixels, uint32_t width,
                                   uint32_t height, uint32_t newWidth, uint32_t newHeight,
                                   uint32_t colorType, uint32_t quality, uint32_t mode);

/** compressToByte after a resize. Every mode resizes RGBA8888 and BGRA8888, and the bilinear ones
 * also I420, NV21 and NV12; other types give 0. */
NALVO_API int resizeCompressToByte(uint8_t** block, int64_t* capacity, const uint8_t* pixels,
                                   uint32_t width, uint32_t height, uint32_t newWidth,
                                   uint32_t newHeight, uint32_t colorType, uint32_t quality,
                                   uint32_t mode);

/** Crops a JPEG file, without any loss when it is an ordinary baseline one. The edges move outward
 * to multiples of 16, and a partial last block column or row is dropped. EXIF and ICC data are not
 * copied. The output replaces what its path held only once it is whole, as the encoders' files do
 * (see Files in nalvo/jpeg_encode.h). The output may name the input, which is never written in
 * place, whatever the name: even a descriptor's that leads to it only once the crop has opened it
 * (/proc/self/fd/N for the number that the crop's own open takes, /dev/stdout with standard output
 * closed, a descriptor moved onto it meanwhile). Where another save would write it in place (it
 * has other hard links, it is mounted over its name, its owner, mode, ACL and attributes cannot be
 * kept, it is another's in another's sticky folder, its folder refuses new files or is append-only,
 * or the output names it by a descriptor's link in /proc), the
 * crop fails and leaves it as it was, never having opened it to write. Returns 1 or 0.
 */
NALVO_API int NxCropEncoder(const char* inPath, const char* outPath, int32_t left, int32_t right,
                            int32_t top, int32_t bottom);

/** NxCropEncoder in memory. Returns a JPEG of `*size` bytes that the caller frees with free(), or
 * null. */
NALVO_API uint8_t* NxCropEncoderByteArray(const uint8_t* buffer, uint32_t length, int64_t* size,
                                          int32_t left, int32_t right, int32_t top, int32_t bottom);

NALVO_END_DECLS
