// One step of output, which the row loops take until the row buffers are drained.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "jpeg/state/block.h"

namespace nalvo::jpeg {

struct JpegInfo;

// Hands on the next one or two buffered rows, the first of which is scaled row `output.scaledRow`,
// and adds their number to `*rowCounter`. Does nothing once that has reached `rowsAvailable`.
NALVO_EXPORT void DRUVJ_SetupUpsample(JpegInfo* jpeg, SampleRows unused, uint32_t* rowCounter,
                                      uint32_t rowsAvailable);

// The same step without any output.
NALVO_EXPORT void DRUVJ_SkipRowUpsample(JpegInfo* jpeg, SampleRows unused, uint32_t* rowCounter,
                                        uint32_t rowsAvailable);

// Whether the image's colour space can be written in the planned color type.
bool writesColorType(const JpegInfo& jpeg);

}  // namespace nalvo::jpeg
