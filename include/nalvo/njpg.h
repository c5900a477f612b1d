/* JPEG in one call: size, decode and encode, from and to files and memory.
 *
 * The decoders and encoders return 1 on success and 0 on failure, and use several threads for large
 * pictures. `block` and `capacity` are an output block as nalvo/jpeg_encode.h describes it.
 */
#pragma once

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

/** In NjpgDecodeOptions.flags: turn the picture upright by its EXIF orientation. */
enum { NJPG_APPLY_ORIENTATION = 0x1000 };

/** What the Opt decoders are asked for, and what they give back. */
typedef struct NjpgDecodeOptions {
  uint32_t flags;
  /** Receive the size of the decoded picture, after any turn. */
  uint32_t width;
  uint32_t height;
} NjpgDecodeOptions;

/** The size of a file in bytes, or 0 when it cannot be opened or is empty. */
NALVO_API int64_t NjpgGetFileSize(const char* path);

/** Reads the size of the image in the `length` bytes at buffer + offset. Returns 1 for a JPEG; for
 * another format that the library knows it returns 0 but still gives the size. */
NALVO_API int NjpgGetImageInfoFromBuffer(const uint8_t* buffer, int32_t offset, uint32_t length,
                                         int32_t* width, int32_t* height);

/** As NjpgGetImageInfoFromBuffer for a whole file; `offset` and `length` are not read. */
NALVO_API int NjpgGetImageInfoFromFile(const char* path, int32_t offset, uint32_t length,
                                       int32_t* width, int32_t* height);

/** Decodes a file at (width / sampleSize) x (height / sampleSize). The caller's `output` must hold
 * that many pixels of the color type; `outputCapacity` is not read. */
NALVO_API int NjpgDecodeFile(const char* path, uint8_t* output, uint32_t outputCapacity,
                             int32_t colorType, int32_t sampleSize);

/** As NjpgDecodeFile, with options, which must not be null. A picture that cannot be turned stays
 * as it was decoded, and the call still succeeds. */
NALVO_API int NjpgDecodeFileOpt(const char* path, uint8_t* output, uint32_t outputCapacity,
                                int32_t colorType, int32_t sampleSize, NjpgDecodeOptions* options);

/** As NjpgDecodeFile for the `length` bytes at `buffer`. */
NALVO_API int NjpgDecodeBuffer(const uint8_t* buffer, uint8_t* output, uint32_t length,
                               int32_t colorType, int32_t sampleSize);

/** As NjpgDecodeFileOpt for the `length` bytes at `buffer`. */
NALVO_API int NjpgDecodeBufferOpt(const uint8_t* buffer, uint8_t* output, uint32_t length,
                                  int32_t colorType, int32_t sampleSize,
                                  NjpgDecodeOptions* options);

/** Encodes one buffer of unpadded rows into a file, which replaces what the path held only once it
 * is whole (see Files in nalvo/jpeg_encode.h). */
NALVO_API int NjpgEncodeToFile(const char* path, const uint8_t* pixels, int32_t width,
                               int32_t height, int32_t colorType, int32_t quality);

/** As NjpgEncodeToFile. Once the encoder has run, `error` receives its NalvoEncodeError. */
NALVO_API int NjpgEncodeToFile_Ex(const char* path, const uint8_t* pixels, int32_t width,
                                  int32_t height, int32_t colorType, int32_t quality,
                                  int32_t* error);

/** Encodes three separate I420 planes into a file. */
NALVO_API int NjpgEncodeToFile_YUV(const char* path, const uint8_t* y, const uint8_t* u,
                                   const uint8_t* v, int32_t width, int32_t height,
                                   int32_t colorType, int32_t quality);

/** Encodes separate NV12 or NV21 planes into a file. */
NALVO_API int NjpgEncodeToFile_NV(const char* path, const uint8_t* y, const uint8_t* chroma,
                                  int32_t width, int32_t height, int32_t colorType,
                                  int32_t quality);

/** Encodes I420, NV12, NV21, RGBA8888 or BGRA8888 with padded rows into a file. Strides count
 * bytes, but pixels for the four-byte types; 0 means no padding. When a chroma plane is null,
 * planes[0] holds the whole picture and only its luma rows are padded. */
NALVO_API int NjpgEncodeToFile2(const char* path, const uint8_t* const planes[3],
                                const uint32_t strides[3], int32_t width, int32_t height,
                                int32_t colorType, int32_t quality);

/** As NjpgEncodeToFile, into an output block. */
NALVO_API int NjpgEncodeToBuffer(uint8_t** block, int64_t* capacity, const uint8_t* pixels,
                                 int32_t width, int32_t height, int32_t colorType, int32_t quality);

/** As NjpgEncodeToFile_Ex, into an output block. */
NALVO_API int NjpgEncodeToBuffer_Ex(uint8_t** block, int64_t* capacity, const uint8_t* pixels,
                                    int32_t width, int32_t height, int32_t colorType,
                                    int32_t quality, int32_t* error);

/** As NjpgEncodeToFile_YUV, into an output block. */
NALVO_API int NjpgEncodeToBuffer_YUV(uint8_t** block, int64_t* capacity, const uint8_t* y,
                                     const uint8_t* u, const uint8_t* v, int32_t width,
                                     int32_t height, int32_t colorType, int32_t quality);

/** As NjpgEncodeToFile_NV, into an output block. */
NALVO_API int NjpgEncodeToBuffer_NV(uint8_t** block, int64_t* capacity, const uint8_t* y,
                                    const uint8_t* chroma, int32_t width, int32_t height,
                                    int32_t colorType, int32_t quality);

/** As NjpgEncodeToFile2, into an output block. */
NALVO_API int NjpgEncodeToBuffer2(uint8_t** block, int64_t* capacity,
                                  const uint8_t* const planes[3], const uint32_t strides[3],
                                  int32_t width, int32_t height, int32_t colorType,
                                  int32_t quality);

NALVO_END_DECLS
