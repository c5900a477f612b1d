// The order of the passes of a progressive encode.
//
// The first pass reads the picture and counts the symbols of scan 0, which the next pass writes.
// Every later scan is counted and then written, except a DC refinement, which has no symbols.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

// Everything that follows the first pass, up to the end of the last scan.
bool writeProgressiveScans(JEInfo& encoder);

// Resets the encoder's pass record to the first pass.
NALVO_EXPORT EncPassRecord* njpeg_init_c_master_control(JEInfo* encoder);

// Starts the pass that the record names; an output pass writes its headers. Returns 1 or 0.
NALVO_EXPORT int njpeg_prepare_for_pass(JEInfo* encoder);

// Ends the current pass and moves the record on.
NALVO_EXPORT void njpeg_finish_pass_master(JEInfo* encoder);

// Frees the progressive coder and the kept blocks.
NALVO_EXPORT void njpeg_enc_release_prog_info(JEInfo* encoder);

}  // namespace nalvo::encode
