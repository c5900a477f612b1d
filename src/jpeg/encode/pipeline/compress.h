// The work on one iMCU row: read it, transform it, and code it or keep it for later scans.
//
// Each of these moves on to the next row and returns 1, or 0 when the encode has failed.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

// A baseline encode transforms this many MCUs before it codes them, so their blocks stay in the
// first-level cache.
inline constexpr uint32_t kMcusPerBatch = 16;

// Runs the encoder's reader, then its compressor.
NALVO_EXPORT int __ruv_jpeg_enc_process_image_data(JEInfo* encoder);

// The baseline compressor; in a statistics scan it counts instead of coding. `samples` holds the
// rows of each component.
NALVO_EXPORT int __ruv_jpeg_enc_compress_data(JEInfo* encoder, const SampleRows* samples);

// The progressive compressor: keeps the blocks and counts the symbols of the first scan.
NALVO_EXPORT int __ruv_jpeg_enc_compress_first_pass(JEInfo* encoder, const SampleRows* samples);

// Runs the current progressive pass over the kept blocks of the row.
NALVO_EXPORT int __ruv_jpeg_enc_compress_output(JEInfo* encoder);

// Processes every remaining row of the picture.
bool processAllRows(JEInfo& encoder);

}  // namespace nalvo::encode
