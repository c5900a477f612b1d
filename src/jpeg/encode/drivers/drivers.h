// The drivers, each of which runs one whole encode, or one band, on the calling thread.
//
// They return 1, or 0 with the reason in raw->error. A short form takes a quality, in which 0 means
// 1 and anything else outside 1..100 means 100; its `_ex` form takes an EncOption.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo {
class ReplacingFile;
}

namespace nalvo::encode {

// Into an output block as nalvo/jpeg_encode.h describes it. Only these two follow the band fields.
NALVO_EXPORT int ruv_enc_jpeg_to_buffer(RawInfo* raw, uint8_t** block, int64_t* capacity,
                                        int32_t quality);
NALVO_EXPORT int ruv_enc_jpeg_to_buffer_ex(RawInfo* raw, uint8_t** block, int64_t* capacity,
                                           EncOption* option);

// Into a new file that takes the place of what the path held only once it is whole (see
// ReplacingFile).
NALVO_EXPORT int ruv_enc_jpeg_to_file(RawInfo* raw, const char* path, int32_t quality);
NALVO_EXPORT int ruv_enc_jpeg_to_file_ex(RawInfo* raw, const char* path, EncOption* option);

// The forms below write a baseline stream with the tables they are given, whatever the record asks.

NALVO_EXPORT int ruv_enc_jpeg_to_stream_ex(RawInfo* raw, NalvoEncodeCallback callback,
                                           EncOption* option, void* context);

// The output block is the destination's buffer and capacity.
NALVO_EXPORT int ruv_enc_jpeg_to_buffer_full_buffer(RawInfo* raw, EncDest* dest, int32_t quality);
NALVO_EXPORT int ruv_enc_jpeg_to_buffer_ex_full_buffer(RawInfo* raw, EncDest* dest,
                                                       EncOption* option);

// Into the destination's open file, which is closed whatever the result.
NALVO_EXPORT int ruv_enc_jpeg_to_file_full_buffer(RawInfo* raw, EncDest* dest, int32_t quality);
NALVO_EXPORT int ruv_enc_jpeg_to_file_ex_full_buffer(RawInfo* raw, EncDest* dest,
                                                     EncOption* option);

// Leaves the destination's failure, if it has one, in raw.error. Returns 1 or 0.
int reportOutcome(RawInfo& raw, const EncDest& dest);

// Ends the stream of a file encode, and lets the new file take the old one's place only when the
// encode succeeded. Returns 1 or 0 as reportOutcome does.
int keepIfWhole(ReplacingFile& file, RawInfo& raw, EncDest& dest);

// Gives the caller the block of a memory destination, with its length or, after a failure, its
// capacity.
void handBackBlock(const EncDest& dest, uint8_t*& block, int64_t& capacity);

}  // namespace nalvo::encode
