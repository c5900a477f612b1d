/* JPEG in and out with few parameters, turned or scaled on the way, now or on a pool of workers.
 *
 * Unless said otherwise the color type is I420, NV12, NV21, YUYV, RGBA8888 or BGRA8888, rows have
 * no padding, and the result is 1 on success and 0 on failure. `block` and `capacity` are an output
 * block as nalvo/jpeg_encode.h describes it.
 */
#pragma once

#include "nalvo/common.h"
#include "nalvo/dec_info.h"
#include "nalvo/thread_pool.h"

NALVO_BEGIN_DECLS

/** Decodes the `length` bytes at `source`, or with a length of 0 the file that `source` names, into
 * the caller's `output`, which holds width x height pixels of the color type. */
NALVO_API int decodeJPEG(const void* source, int32_t length, uint8_t* output, int32_t width,
                         int32_t height, int32_t colorType);

/** Opens a JPEG, given as for decodeJPEG, as a handle that DRUVJ_CreatExifInfo reads; null on
 * failure. A source in memory must outlive the handle. */
NALVO_API DecInfo* getExif(const void* source, int32_t length);

/** Frees a handle of getExif. Returns 0 for null. */
NALVO_API int destroyExif(DecInfo* handle);

/** Encodes into a file, which replaces what the path held only once it is whole (see Files in
 * nalvo/jpeg_encode.h). */
NALVO_API int encodeJPEGToFile(const uint8_t* pixels, int32_t width, int32_t height,
                               int32_t colorType, const char* path, int32_t quality);

/** The same as encodeJPEGToFile but for its log lines. */
NALVO_API int encodeJPEGToFileOpt(const uint8_t* pixels, int32_t width, int32_t height,
                                  int32_t colorType, const char* path, int32_t quality);

/** Encodes into an output block. */
NALVO_API int encodeJPEGToBuffer(const uint8_t* pixels, int32_t width, int32_t height,
                                 int32_t colorType, uint8_t** block, int64_t* capacity,
                                 int32_t quality);

/** The same as encodeJPEGToBuffer but for its log lines. */
NALVO_API int encodeJPEGToBufferOpt(const uint8_t* pixels, int32_t width, int32_t height,
                                    int32_t colorType, uint8_t** block, int64_t* capacity,
                                    int32_t quality);

/** Encodes a copy turned clockwise by 90, 180 or 270 degrees; any other angle turns nothing. YUYV
 * takes a rotation of 0 only. */
NALVO_API int encodeJPEGToFile2(const uint8_t* pixels, int32_t width, int32_t height,
                                int32_t colorType, const char* path, int32_t quality,
                                int32_t rotation);

/** As encodeJPEGToFile2, into an output block. */
NALVO_API int encodeJPEGToBuffer2(const uint8_t* pixels, int32_t width, int32_t height,
                                  int32_t colorType, uint8_t** block, int64_t* capacity,
                                  int32_t quality, int32_t rotation);

/** Encodes an I420 or NV21 picture resized to the target size. */
NALVO_API int encodeScaledJPEGToFile(const uint8_t* pixels, int32_t width, int32_t height,
                                     int32_t targetWidth, int32_t targetHeight, int32_t colorType,
                                     const char* path, int32_t quality);

/** As encodeScaledJPEGToFile, into an output block. */
NALVO_API int encodeScaledJPEGToBuffer(const uint8_t* pixels, int32_t width, int32_t height,
                                       int32_t targetWidth, int32_t targetHeight, int32_t colorType,
                                       uint8_t** block, int64_t* capacity, int32_t quality);

/** Starts a pool of workers for asynchronous encodes; null on failure. waitTask frees it. */
NALVO_API nx_threadpool* initTask(int32_t threadCount);

/** Queues an encodeJPEGToBuffer. The pixels, `*block` and `*capacity` belong to the job until
 * waitTask returns. Returns 1 when queued, -2 when the pool is full and -1 on any other failure.
 * The outcome of the encode is not reported; a quality or side below 1 encodes nothing. */
NALVO_API int encodeJPEGToBufferAsync(const uint8_t* pixels, int32_t width, int32_t height,
                                      int32_t colorType, uint8_t** block, int64_t* capacity,
                                      int32_t quality, nx_threadpool* pool);

/** As encodeJPEGToBufferAsync for an encodeJPEGToFile. The job keeps its own copy of the path. */
NALVO_API int encodeJPEGToFileAsync(const uint8_t* pixels, int32_t width, int32_t height,
                                    int32_t colorType, const char* path, int32_t quality,
                                    nx_threadpool* pool);

/** Waits for every queued encode, then frees the pool. Returns 0. */
NALVO_API int waitTask(nx_threadpool* pool);

NALVO_END_DECLS
