// The writers that go straight from subsampled YCbCr rows to the output, when that has the scaled
// size. A chroma sample is replicated while its pixels are stored, so nothing is upsampled first.
#pragma once

#include "core/export.h"
#include "jpeg/state/output_state.h"

namespace nalvo::jpeg {

// The rows are given from column 0, and `luma0` is scaled row `output.scaledRow`. A writer stores
// `width` pixels from the window's left edge, of the rows that lie in the window. Those without a
// format in their name serve I420, NV21 and NV12.
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV420;
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV420_toRGB565;
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV420_toRGBA8888;
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV420_toBGRA8888;

NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV422_H2V1;
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV422_H2V1_toRGB565;
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV422_H2V1_toRGBA8888;
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV422_H2V1_toBGRA8888;

NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV422_H1V2;
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV422_H1V2_toRGB565;
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV422_H1V2_toRGBA8888;
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV422_H1V2_toBGRA8888;

NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV444;
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV444_toRGB565;
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV444_toRGBA8888;
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_YUV444_toBGRA8888;

// For a crop that is re-encoded, which has no pixels.
NALVO_EXPORT DirectWriter DRUVJ_YcbcrWriteOutput1to1_NULL;

}  // namespace nalvo::jpeg
