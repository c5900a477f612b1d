// Encoding for callers that feed the picture piece by piece: as strips of I420 samples, or as rows
// or columns of MCUs that are already quantised. The stream is always baseline.
//
// Functions with an int result return 1, or 0 when the encode has failed or the picture is
// complete.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

// Makes an encoder and writes the header; null, with the reason in raw->error, on failure. `option`
// and `source`, which may be null, must outlive the encoder.
NALVO_EXPORT JEInfo* ruv_jpeg_enc_mcu_init(RawInfo* raw, const EncDest* dest,
                                           const EncOption* option,
                                           const EncSourceDescription* source);

// Encodes the next 16 rows of an I420 encode. The strip holds 16 rows of luma, then 8 of Cb and 8
// of Cr, without padding. `nextRow` receives the row that follows.
NALVO_EXPORT int ruv_jpeg_enc_muc_process(JEInfo* encoder, const uint8_t* strip, uint32_t* nextRow);
NALVO_EXPORT int ruv_jpeg_enc_col_muc_process(JEInfo* encoder, const uint8_t* strip,
                                              uint32_t* nextRow);

// Codes the next iMCU row from one block list for each of its MCUs.
NALVO_EXPORT int __ruv_jpeg_enc_entroy_encoder(JEInfo* encoder, const McuBlockList* mcus,
                                               uint32_t* nextRow);
NALVO_EXPORT int __KestromJpegEncEntroyEncoder(JEInfo* encoder, const McuBlockList* mcus,
                                               uint32_t* nextRow);

// The encoder's buffer and how much of it is filled so far.
NALVO_EXPORT void ruv_jpeg_enc_mcu__get_encdata(JEInfo* encoder, uint8_t** buffer, int64_t* size);

// Ends the stream and frees the encoder; a file stays open. `block` receives the block of a memory
// encode, also of a failed one, and otherwise null; `size` the length, or 0 after a failure. Either
// may be null.
NALVO_EXPORT int ruv_jpeg_enc_mcu_finish(JEInfo* encoder, uint8_t** block, int64_t* size);

}  // namespace nalvo::encode
