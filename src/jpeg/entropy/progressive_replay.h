// One iMCU row of a progressive image: every recorded scan is replayed over it.
#pragma once

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// Then transforms what the output needs of the row, and counts it.
NALVO_EXPORT RowResult DRUVJ_ProgDecodeSingleiMcu(JpegInfo* jpeg, ComponentRows samples);

// Records the snapshots of a region map instead.
NALVO_EXPORT RowResult DRUVJ_ProgDecodeSingleiMcuScan(JpegInfo* jpeg);

}  // namespace nalvo::jpeg
