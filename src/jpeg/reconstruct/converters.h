// The colour converters, which take one full-resolution scaled row from the upsampler, resample it
// to the output size and hand finished rows to a writer.
#pragma once

#include "core/export.h"
#include "jpeg/state/output_state.h"

namespace nalvo::jpeg {

// The plan says which rectangle is wanted and whether it grows or shrinks, so the whole-image,
// partial and upscale forms of a colour space are one routine. The two whole-image Fast forms pick
// the nearest sample; all others take the plan's four points. A row count of 0 does nothing.
NALVO_EXPORT ColorConvert DRUVJ_DoYcbcrToRgb;
NALVO_EXPORT ColorConvert DRUVJ_DoYcbcrToRgb_Partial;
NALVO_EXPORT ColorConvert DRUVJ_DoFastYcbcrToRgb_Partial;
NALVO_EXPORT ColorConvert DRUVJ_DoYcbcrToUpscaleRgb;
NALVO_EXPORT ColorConvert DRUVJ_DoFastYcbcrToRgb;
NALVO_EXPORT ColorConvert DRUVJ_DoFastYcbcrToUpscaleRgb;
NALVO_EXPORT ColorConvert DRUVJ_DoGrayConvert;
NALVO_EXPORT ColorConvert DRUVJ_DoGrayConvert_Partial;
NALVO_EXPORT ColorConvert DRUVJ_DoGrayUpscaleConvert;
NALVO_EXPORT ColorConvert DRUVJ_DoRgbConvert;
NALVO_EXPORT ColorConvert DRUVJ_DoRgbConvert_Partial;
NALVO_EXPORT ColorConvert DRUVJ_DoRgbUpscaleConvert;
NALVO_EXPORT ColorConvert DRUVJ_DoCMYKToRgb;
NALVO_EXPORT ColorConvert DRUVJ_DoCMYKToRgb_Partial;
NALVO_EXPORT ColorConvert DRUVJ_DoYCCKToRgb;
NALVO_EXPORT ColorConvert DRUVJ_DoYCCKToRgb_Partial;

// Readies the resampler for the plan. False when out of memory.
[[nodiscard]] bool prepareResampler(OutputState& output);

}  // namespace nalvo::jpeg
