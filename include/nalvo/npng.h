/* The PNG decoder: whole, sampled, resized and by region.
 *
 * A source is either a buffer, given with its length and npng_read_fn, or a path, given with a null
 * read function. Colours are premultiplied by alpha unless the file has a tRNS chunk; a pixel that
 * is fully transparent is always four zero bytes. */
#pragma once

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

typedef struct NpngReader NpngReader;
typedef struct png_info_def NpngInfo; /**< libpng's png_info */

typedef void (*NpngReadFn)(NpngReader* reader, uint8_t* destination, size_t count);

/** A PNG that is open for region decoding. One thread at a time may use it. To release it, call
 * npng_destroy_read_struct(&handle->reader, &handle->info, NULL) and then NALVODRUV_OsFree. */
typedef struct TileIndexHandle {
  NpngReader* reader; /**< holds the row index, and keeps a path's file open */
  NpngInfo* info;
  uint32_t colorType;
  uint32_t width, height;
  void* ownedBytes; /**< a source buffer, which the handle's owner frees last; null for a path */
  void* colorSpace; /**< a JNI global reference; never set here */
} TileIndexHandle;

/** The read function of a buffer source. Pass it; do not call it. */
NALVO_API void npng_read_fn(NpngReader* reader, uint8_t* destination, size_t count);

/** Decodes into `out`, which holds `outWidth` x `outHeight` pixels of RGBA8888, BGRA8888 or RGB565.
 * At another size than the image's, a `sample` above 1 takes every sample-th pixel, and a `sample`
 * of 1 resizes by nearest neighbour. Returns 1, also when damage ends the decode after some rows,
 * or 0. */
NALVO_API int decodeNPNG(const void* source, uint32_t length, NpngReadFn read, void* out,
                         uint32_t outWidth, uint32_t outHeight, uint32_t sample,
                         uint32_t colorType);

/** Sets `*hasIcc` to 1 or 0 by whether the PNG has an ICC profile, and leaves it alone when the PNG
 * cannot be opened. `source` is a path when `length` is below 1, else a buffer. */
NALVO_API void parseNPNG_icc(const void* source, int32_t length, int32_t* hasIcc);

/** Reads the whole image once and indexes its rows, for regions in RGBA8888 or BGRA8888. A source
 * buffer must outlive the handle. Returns null on failure. */
NALVO_API TileIndexHandle* onBuildTileIndexNPNG(const void* source, uint32_t length,
                                                NpngReadFn read, uint32_t colorType);

/** Decodes the rectangle at `origin` (x | y << 32) of `size` (width | height << 32) into `out`,
 * which holds (width / sample) x (height / sample) pixels of 4 bytes. A `sample` of 0 counts as 1.
 * Returns 1, or 0 on damage or unless the rectangle lies inside the image. */
NALVO_API int onDecodeNPNGSubset(TileIndexHandle* handle, void* out, uint64_t origin, uint64_t size,
                                 uint32_t sample);

/** Releases a reader with its index and its file, and the info records, and clears the pointers.
 * `info` and `endInfo` may be null. Never frees a source buffer. */
NALVO_API void npng_destroy_read_struct(NpngReader** reader, NpngInfo** info, NpngInfo** endInfo);

NALVO_END_DECLS
