// Turns the finished coefficients of a progressive image's current iMCU row into samples.
#pragma once

#include "core/export.h"
#include "jpeg/state/coef_controller.h"

namespace nalvo::jpeg {

// Each transforms the blocks that the plan's window needs and gives RowDone, or End for the image's
// last row and for one below the window. The caller moves on to the next iMCU row.
NALVO_EXPORT RowResult DRUVJ_ProgIDct(JpegInfo* jpeg, ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_ProgIDctPartial(JpegInfo* jpeg, ComponentRows samples);

// For a region from a map: the first gives Error unless the sample size is unset, 1, 2, 4 or 8, and
// the second serves 16 and more.
NALVO_EXPORT RowResult DRUVJ_RegionProgIDct(JpegInfo* jpeg, ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_RegionProgIDctMore16(JpegInfo* jpeg, ComponentRows samples);

}  // namespace nalvo::jpeg
