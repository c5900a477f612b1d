/* The JPEG encoder: pictures described by a RawInfo become files, blocks or streams.
 *
 * Output blocks. The buffer encoders take the address of a block pointer and the address of its
 * capacity in bytes. The block must come from NALVODRUV_OsMalloc, because the encoder may replace
 * it by a larger one. Whatever the result, the pointer afterwards names the one live block, which
 * the caller frees with NALVODRUV_OsFree. On success the capacity has become the JPEG's length.
 *
 * Files. An encoder that is given a path writes a new file in the path's folder, which has no name
 * until the whole JPEG is on the disk and only then takes the path's, so a failure leaves what the
 * path held: an old file keeps its bytes, and a missing one stays missing. A save that is killed
 * leaves nothing beside the path, but where the kill strikes between a hidden name's link to the
 * whole file and its rename onto the path, or on a file system that has no unnamed files or
 * without /proc, where the new file is a hidden one beside the path from the start. That rename
 * ends every save that is not written in place, whether the path held a file or nothing, so a
 * watcher of the folder sees IN_MOVED_TO on the path's name; in an append-only folder, which
 * allows no rename, a new file is linked to the path instead. A replaced file keeps what writing
 * it in place keeps: its mode (set-ID bits included), owner and group, its access ACL, exactly, or
 * none where it had none, whatever the folder's default ACL gives, and its `user.*` attributes;
 * its `security.*` and `trusted.*` attributes are the system's to give. A new one gets the mode
 * and the ACL that creating it would give. A symbolic link stays, and the file it points to is
 * replaced, or made there when it is missing. The new file is made and named in the folder where
 * the save began, even if that folder moves meanwhile. Eight kinds of target are written in place,
 * and a failure leaves there what was written: a path that names no plain file (a device, a
 * pipe), a file with other hard links, a file mounted over its name (a single-file volume), a file
 * whose owner, mode, ACL and attributes cannot be kept together, another's file in another's
 * sticky folder where the caller may not act for other owners (no CAP_FOWNER), so that no new file
 * could be renamed over it, a writable file in a folder that refuses new files, a file in an
 * append-only folder (and there a
 * new one too, on a file system that has no unnamed files), and whatever a descriptor's link in
 * /proc leads to (/proc/self/fd/N, and /dev/fd/N and /dev/stdout, which lead there), whatever name
 * it has or none; a file is emptied first, as fopen(path, "wb") empties it, but a memory file whose
 * seals forbid writing or growing fails the save and keeps what it held. Any other failure to make
 * the new file (no room, no file descriptor, no memory) fails the save with the path as it was. In
 * a sticky folder that anyone may write, such as /tmp, a link, whether it ends the path or stands
 * for a folder on its way, is followed, and an entry that is there already is replaced or written,
 * only where the caller's effective user or the folder's owner owns it; otherwise the save fails
 * and leaves all as it was.
 */
#pragma once

#include "nalvo/common.h"
#include "nalvo/exif.h"

NALVO_BEGIN_DECLS

/** The values of RawInfo.error and of debug_DruvCodecError. */
typedef enum NalvoEncodeError {
  NALVO_ENCODE_OK = 0,
  NALVO_ENCODE_NEGATIVE_CAPACITY = 1,
  NALVO_ENCODE_OUT_OF_MEMORY = 4,
  NALVO_ENCODE_UNSUPPORTED_LAYOUT = 7,
  NALVO_ENCODE_UNSUPPORTED_BLEND_MODE = 9,
  NALVO_ENCODE_BAD_GEOMETRY = 12,
  NALVO_ENCODE_FILE_FAILED = 13,       /**< the file could not be opened, written or closed */
  NALVO_ENCODE_SIZE_OUT_OF_RANGE = 14, /**< a side is outside 1 to 49,999 */
  NALVO_ENCODE_BAD_ARGUMENT = 15,
  NALVO_ENCODE_UNSUPPORTED_COLOR_TYPE = 26
} NalvoEncodeError;

/** A picture to encode. Zero it, then fill in the size, the color type and the pixels.
 *
 * RGB565, RGB888, RGBA8888, BGRA8888, I420, NV12 and NV21 are encoded as 4:2:0; the other planar
 * types, YUYV and gray keep their own sampling.
 */
typedef struct RawInfo {
  int32_t width;
  int32_t height;
  /** The whole picture, each plane starting stride x rows after the one before; or null. */
  uint8_t* pixels;

  /** Set by the parallel encoders in the records of their bands. Callers leave these 0. */
  int32_t isBand;
  int32_t continuesBand;
  int32_t moreBands;
  int32_t fullHeight;
  int32_t firstRow;

  int32_t colorType;
  int32_t reserved;
  /** Written as an APP1 segment of a baseline stream; may be null. Borrowed. */
  const ExifInfo* exif;
  /** Used when `pixels` is null: Y, U and V for I420; Y and the chroma pairs for NV12 and NV21. */
  const uint8_t* planes[3];
  int32_t progressive;
  /** Non-zero reads the picture twice to fit the Huffman tables to it. */
  int32_t optimalHuffman;
  /** Receives a NalvoEncodeError when an encode fails. */
  int32_t error;
  /** Distance between rows, or 0 for rows without padding: in bytes for the planar, NV and gray
   * types, in pixels for RGBA8888 and BGRA8888. RGB565, RGB888 and YUYV ignore it. */
  int32_t strides[3];
} RawInfo;

/** The last argument error of any function in this header, on any thread. It is never cleared. */
NALVO_API extern int32_t debug_DruvCodecError;

/** Makes a record with a zeroed pixel buffer, or returns null. An unknown color type becomes
 * RGB565. The caller frees it with NALVODRUV_DestroyRawInfo. */
NALVO_API RawInfo* NALVODRUV_CreateRawInfo(int32_t width, int32_t height, int32_t colorType);

/** Frees a record of NALVODRUV_CreateRawInfo and its pixel buffer. Null is ignored. */
NALVO_API void NALVODRUV_DestroyRawInfo(RawInfo* raw);

/** Encodes on the calling thread into a file, as Files above says. The quality is clamped to
 * 1..100. Returns 1, or 0 with the reason in raw->error or debug_DruvCodecError. */
NALVO_API int NALVODRUV_EncodeJpegToFile(RawInfo* raw, const char* path, int32_t quality);

/** As NALVODRUV_EncodeJpegToFile, into an output block, which must not be null. */
NALVO_API int NALVODRUV_EncodeJpegToBuffer(RawInfo* raw, uint8_t** block, int64_t* capacity,
                                           int32_t quality);

/** As NALVODRUV_EncodeJpegToFile, but baseline pictures of 512 rows or more are encoded in bands on
 * several threads, and a negative quality means 100. Of the reasons why a band can fail, only a
 * lack of memory reaches raw->error. */
NALVO_API int NALVODRUV_PEncodeJpegToFile(RawInfo* raw, const char* path, int32_t quality);

/** As NALVODRUV_PEncodeJpegToFile, into an output block, which may start out null. After a failure
 * `*capacity` may be less than the block holds, but never more. */
NALVO_API int NALVODRUV_PEncodeJpegToBuffer(RawInfo* raw, uint8_t** block, int64_t* capacity,
                                            int32_t quality);

/** Receives the next bytes of a stream. They are valid during the call. The result is not read. */
typedef int (*NalvoEncodeCallback)(void* context, const uint8_t* data, size_t length);

/** Encodes a baseline stream with the standard Huffman tables on the calling thread and hands it to
 * the callback in pieces of at most 512 KB. The context must not be null. Returns 1 or 0. */
NALVO_API int ruv_enc_jpeg_to_stream(RawInfo* raw, NalvoEncodeCallback callback, int32_t quality,
                                     void* context);

/** The modes of NALVODRUV_CODEC_Blend. A source pixel is a destination pixel and an alpha byte. */
enum { NALVO_BLEND_OVER_RGB888 = 5, NALVO_BLEND_OVER_RGB565 = 6 };

/** Blends a width x height picture over the destination at (x, y), where it must fit whole. Rows
 * have no padding. Returns 1, or 0 with the reason in debug_DruvCodecError. */
NALVO_API int NALVODRUV_CODEC_Blend(const uint8_t* source, uint8_t* destination, int32_t width,
                                    int32_t height, int32_t destinationWidth,
                                    int32_t destinationHeight, int32_t x, int32_t y, int32_t mode);

/** A crop encoder: it writes the still quantised blocks that a region decode hands it, so the crop
 * loses nothing. Store it in DecInfo.jpeg.cropEncoder, decode the region, then destroy it. */
typedef struct CropEncoder CropEncoder;

/** Opens a crop encoder for a width x height rectangle. The color type names the source's sampling:
 * I420, planar H2V1, planar H1V2 or planar 4:4:4. With `toMemory` set, `output` is an output block
 * of `*capacity` bytes, which belongs to the encoder until it is destroyed; otherwise `output` is
 * the path of a file, written as Files above says: it takes the path's place only when the
 * encoder is destroyed with its stream whole. Returns null on failure, and the block is then still
 * the caller's. */
NALVO_API CropEncoder* njpeg_crop_encoder_init(const void* output, const int64_t* capacity,
                                               int32_t width, int32_t height, int32_t colorType,
                                               int32_t toMemory);

/** Writes the header from the source's quantisation tables (64 values in natural order, or null)
 * and the table number of each component. Returns 0 when a named table is missing or exceeds 255.
 */
NALVO_API int njpeg_crop_encoder_make_header(CropEncoder* encoder, const uint16_t* const tables[4],
                                             const uint32_t* tableNumbers);

/** Codes the next MCU; each block is 64 coefficients in natural order. Returns 0 when a coefficient
 * is beyond the range of a baseline JPEG or the output has failed. */
NALVO_API int njpeg_crop_encoder_enc(CropEncoder* encoder, const int16_t* const* blocks);

/** Ends the stream and frees the encoder. A memory encoder always hands back its block, which the
 * caller frees, and the length. Returns 0 when a step failed or MCUs are missing: the output is
 * then no valid JPEG, and a file encoder has left the path as it was.
 */
NALVO_API int njpeg_crop_encoder_destroy(CropEncoder* encoder, uint8_t** block, int64_t* length);

NALVO_END_DECLS
