/* Small functions that the Java bindings share with native callers. They keep no state. */
#pragma once

#include "nalvo/dec_info.h"

NALVO_BEGIN_DECLS

/* ---- The system ---- */

/** Android's API level, and the leading number of its release; 0 where they are not known. */
NALVO_API int android_sdk_version(void);
NALVO_API int android_version(void);

/** Available plus cached memory in kB, from /proc/meminfo; 0 when that cannot be read. */
NALVO_API int64_t availableMemory(void);

/** The size of a file in bytes; 0 when it is empty or cannot be opened. */
NALVO_API int64_t getFileSize(const char* path);

/** The wall clock in seconds, or 0. */
NALVO_API double gettime(void);

/** Logs the build date and the version. Returns what the log returned for the second line: 1 when
 * it was written, -EPERM when it was dropped. */
NALVO_API int nalvo_njpeg_get_version(void);

/** Does nothing: the name carries the codec's date. */
NALVO_API void NJPEG_Date_20190114(void);

/* ---- Pixels ---- */

/** 2 for a job of color type RGB565, I420, NV21 or NV12, 4 for any other, and 0 for null. */
NALVO_API int getBytePerPixel(const DecInfo* job);

/** Copies a width x height rectangle between two packed images. Returns 1, or -1 with nothing
 * copied unless the rectangle lies inside both. */
NALVO_API int copySubImageBuffer(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                                 uint8_t* destination, int32_t destinationWidth,
                                 int32_t destinationHeight, int32_t bytesPerPixel, int32_t sourceX,
                                 int32_t sourceY, int32_t width, int32_t height,
                                 int32_t destinationX, int32_t destinationY);

/** Copies columns x0..x1-1 of rows y0..y1-1 of a packed image into `destination`, which holds just
 * those. Returns 1, also for no rows, or 0 when they reach outside the image or x1 is below x0. */
NALVO_API int getSubImageBuffer(const uint8_t* source, uint8_t* destination, int32_t sourceWidth,
                                int32_t sourceHeight, int32_t bytesPerPixel, int32_t x0, int32_t x1,
                                int32_t y0, int32_t y1);

/** The same for NV12 or NV21. The luma rows are followed by chroma rows y0/2..y1/2-1, each of
 * x1 - x0 bytes rounded up to even, starting at the pair that column x0 belongs to. */
NALVO_API int getSubImageBufferForYUV420(const uint8_t* source, uint8_t* destination,
                                         int32_t sourceWidth, int32_t sourceHeight, int32_t x0,
                                         int32_t x1, int32_t y0, int32_t y1);

/** Converts RGBA8888 to I420 with chroma planes of ceil(width / 2) x ceil(height / 2) bytes. Unlike
 * rgba8888_to_yuv420 it rounds down. */
NALVO_API void argb88882Yuv420p(uint8_t* out, const uint8_t* rgba, int32_t width, int32_t height);

NALVO_END_DECLS
