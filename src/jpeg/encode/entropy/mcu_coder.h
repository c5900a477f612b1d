// One MCU of a baseline scan: its restart marker, its DC predictions and its blocks.
//
// These return 1, or 0 when the output has failed or a coefficient has no code.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

// Codes the blocks into any stream of the encoder, without a restart step.
bool codeMcu(const JEInfo& encoder, EncWorkState& state, McuBlocks blocks);

// Counts an MCU and, if it starts a restart interval other than the first, writes the marker and
// resets the predictions. A statistics scan writes nothing.
NALVO_EXPORT int __ruv_jpeg_write_restart_marker(JEInfo* encoder, EncWorkState* state);

// The restart step, then the blocks.
NALVO_EXPORT int __ruv_jpeg_enc_encode_1mcu_blk(JEInfo* encoder, McuBlocks blocks);

// The restart step, then the symbols of the blocks are added to the encoder's counters.
NALVO_EXPORT int __ruv_jpeg_enc_encode_htest_one_block(JEInfo* encoder, McuBlocks blocks);

// The same, but an MCU that cannot be counted is passed over: always 1.
NALVO_EXPORT int encode_mcu_gather(JEInfo* encoder, McuBlocks blocks, uint32_t column);

}  // namespace nalvo::encode
