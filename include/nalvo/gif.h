/* The GIF decoder: a still picture, an animation frame by frame, and the scanline adaptor. */
#pragma once

#include "nalvo/dec_info.h"

NALVO_BEGIN_DECLS

/** Results of NALVODRUVI_DecodeAGIF. */
enum { NALVO_GIF_FAILED = 0, NALVO_GIF_MORE_FRAMES = 1, NALVO_GIF_LAST_FRAME = 3 };

/** Decodes the first image over the background, in the job's color type: RGB565, RGB888, RGBA8888,
 * BGRA8888 or INDEXED. In 4-byte pixels the lowest bit of the first byte is always 0.
 *
 * The screen is reduced if it does not fit and centred in `out`, which holds `outWidth` x
 * `outHeight` pixels. With NALVO_OPTION_FIT_PACKED `out` holds just the picture, and with
 * NALVO_OPTION_FIT_STRETCH the picture fills it. Rotation is ignored. Sets the job's output size
 * and `format.gifTransparent`.
 *
 * A GIF that is open in the job is decoded instead, packed at the size it was given, and released.
 *
 * Returns 1, also when the data ends inside a block of the image, or 0. */
NALVO_API int NALVODRUVI_DecodeGIF(DecInfo* job, void* out, uint32_t outWidth, uint32_t outHeight);

/** Decodes the next frame over the ones before it, as RGBA8888 or BGRA8888. The first call fits the
 * screen into `outWidth` x `outHeight` and sets the job's output size; every frame is written
 * packed at that size, and a smaller `out` is refused. Sets `format.gifDelay` to the next frame's
 * delay and returns one of NALVO_GIF_*. Call NALVODRUVI_DeleteGIFInfo before destroying the job. */
NALVO_API int NALVODRUVI_DecodeAGIF(DecInfo* job, void* out, uint32_t outWidth, uint32_t outHeight);

/** Releases the GIF that is open in the job, if any. Returns 1. */
NALVO_API int NALVODRUVI_DeleteGIFInfo(DecInfo* job);

/** Describes the next image of the open GIF: its number of colours, its transparent index
 * (UINT32_MAX for none) and its delay in milliseconds. Null pointers are passed over. Returns 1, or
 * 0 when no GIF is open. */
NALVO_API int NALVODRUVI_GetColorInfo(DecInfo* job, uint32_t* count, uint32_t* transparentIndex,
                                      uint32_t* delay);

/** The 256 colours of the next image, owned by the open GIF; null when none is open. Entries are
 * pixels for RGBA8888 and BGRA8888, else R << 20 | G << 10 | B. For BGRA8888 every call exchanges
 * red and blue in the table itself, which later decodes then show. */
NALVO_API uint32_t* NALVODRUVI_GetColorMap(DecInfo* job);

/** Opens the GIF in `io` into the job, in place of an earlier one, for an output of the screen
 * divided by `sample`, and sets the job's image and output sizes. `io` must outlive the open GIF.
 * Returns 1 or 0; after either, call NALVODRUVI_DeleteGIFInfo before destroying the job. */
NALVO_API int NALVODRUVI_ParseGIFHeader_SKIA(IOHandle* io, DecInfo* job, int32_t sample,
                                             uint32_t animated);

/** Changes the output size of the open GIF, which forgets the frames so far. Returns 1, or 0 for a
 * zero side, when no GIF is open or when memory runs out. */
NALVO_API int NALVODRUVI_SetGIF_SKIA(DecInfo* job, uint32_t width, uint32_t height);

/** An array of `count` null pointers, or null for more than 4. The first arguments are ignored. */
NALVO_API void** NALVODRUVI_SetDecodeAGIFBuffer(const void* unused1, const void* unused2,
                                                int32_t count);

/** Frees such an array and its `count` elements, which are null or from NALVODRUV_OsMalloc. */
NALVO_API void NALVODRUVI_DeleteGIFInfo_SKIA(void** array, int32_t count);

/** Does nothing and returns 0: a frame cannot be decoded in steps. */
NALVO_API int NALVODRUVI_DecodeAGIFIter(DecInfo* job, void* out, uint32_t outWidth,
                                        uint32_t outHeight);

/** Does nothing and returns 0. */
NALVO_API int NALVODRUVI_AborAGIF(DecInfo* job);

/** Does nothing and returns 0. */
NALVO_API int NALVODRUVI_AbortGIFIter(DecInfo* job);

NALVO_END_DECLS
