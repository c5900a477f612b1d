/* The place to start: the size of any JPEG, PNG, GIF, BMP or WBMP image, and its pixels.
 *
 * A decode at sample size s writes (width / s) x (height / s) pixels, rounded down, in packed rows
 * into the caller's buffer; an s below 1 counts as 1. RGBA8888 and RGB565 work for every format.
 * A BMP or WBMP is centred with its proportions kept, which can leave a strip at the edges as it
 * was. The functions share no state, so any number may run at once.
 *
 * nalvo/gallery.h adds DNG, cancelling and buffers that the library allocates; nalvo/region.h
 * decodes rectangles; nalvo/compress.h writes and crops JPEG files. */
#pragma once

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

/** The size of a file in bytes; 0 when it is empty or cannot be opened. */
NALVO_API int64_t NalvoGetFileSize(const char* path);

/** Returns the file's NALVO_IMAGE_* type and writes its size. Returns 0 for anything else, for a
 * DNG, and for an image beyond the size limits. The two 64-bit arguments are not read. */
NALVO_API int NalvoGetImageInfoFromFile(const char* path, int64_t unused1, int64_t unused2,
                                        uint32_t* width, uint32_t* height);

/** Also says whether it is a JPEG with an ICC profile, and whether it is progressive or interlaced.
 * `progressive` may be null. */
NALVO_API int NalvoGetImageInfoFromFile2(const char* path, int64_t unused1, int64_t unused2,
                                         uint32_t* width, uint32_t* height, uint32_t* hasIcc,
                                         uint32_t* progressive);

/** NalvoGetImageInfoFromFile for the `length` bytes at buffer + offset. */
NALVO_API int NalvoGetImageInfoFromBuffer(const uint8_t* buffer, int32_t offset, uint32_t length,
                                          uint32_t* width, uint32_t* height);

/** NalvoGetImageInfoFromFile2 for the `length` bytes at buffer + offset. */
NALVO_API int NalvoGetImageInfoFromBuffer2(const uint8_t* buffer, int32_t offset, uint32_t length,
                                           uint32_t* width, uint32_t* height, uint32_t* hasIcc,
                                           uint32_t* progressive);

/** Decodes a file; a large JPEG on several threads, an animated GIF as its first image. Returns 1,
 * or 0, also when the sample size leaves a side of 0. The 64-bit argument is not read. */
NALVO_API int NalvoDecodeFile(const char* path, void* pixels, uint64_t unused, uint32_t colorType,
                              int32_t sampleSize);

/** NalvoDecodeFile for `length` bytes in memory. */
NALVO_API int NalvoDecodeBuffer(const uint8_t* buffer, void* pixels, uint32_t length,
                                uint32_t colorType, int32_t sampleSize);

/** NalvoDecodeFile with three words of options. With NALVO_OPTION_EXIF_ROTATE (0x1000) in
 * options[0], a JPEG of orientation 3, 6 or 8 is turned upright. options[1] and options[2] receive
 * the width and height of what was written. */
NALVO_API int NalvoDecodeFileOpt(const char* path, void* pixels, uint64_t unused,
                                 uint32_t colorType, int32_t sampleSize, uint32_t* options);

/** NalvoDecodeFileOpt for `length` bytes in memory. */
NALVO_API int NalvoDecodeBufferOpt(const uint8_t* buffer, void* pixels, uint32_t length,
                                   uint32_t colorType, int32_t sampleSize, uint32_t* options);

NALVO_END_DECLS
