// Bringing subsampled components to full resolution.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "jpeg/state/output_state.h"

namespace nalvo::jpeg {

// Hands the input rows on as they are.
NALVO_EXPORT Upsample DRUVJ_DoFullsizeUpsample;

// These replicate the window's columns into the component's buffer, without smoothing.
NALVO_EXPORT Upsample DRUVJ_DoH2V1Upsample;
NALVO_EXPORT Upsample DRUVJ_DoH2V2Upsample;
NALVO_EXPORT Upsample __DRUVJ_DoH2V2Upsample;
NALVO_EXPORT Upsample DRUVJ_DoIntegralUpsample;

// Doubles the width of rows by linear interpolation. Offered to callers; no decode uses it.
NALVO_EXPORT void druvj_h2v1_upsample_neon(int64_t rowCount, int64_t width, SampleRows input,
                                           const SampleRows* output);

}  // namespace nalvo::jpeg
