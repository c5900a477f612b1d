// The decoders of one MCU of a sequential scan. Each takes the restart step, keeps the predictors
// and the stream position exact, and returns 1, or 0 when the data fails. `jpeg->mcu` says which
// MCU it is; the blocks must be cleared, and are not used by the forms that store nothing.
#pragma once

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// The largest DC term, either way, that 8-bit samples can give.
constexpr int kLargestDc = 2047;

// These store every coefficient, or only those that the 1/2, 1/4 or 1/8 transform reads. While a
// region map is being built they record its snapshots. The last fails on an impossible DC term.
NALVO_EXPORT int DRUVJ_DecodeMcu(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_DecodeMcu_1to1_dual(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_DecodeMcu_2to1(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_DecodeMcu_4to1(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_DecodeMcu_8to1(JpegInfo* jpeg, Block* const* blocks);

// The same for the first MCU of a region's row, which resumes from its snapshot.
NALVO_EXPORT int DRUVJ_DecodeMcuRegion(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_DecodeMcu_2to1Region(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_DecodeMcu_4to1Region(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_DecodeMcu_8to1Region(JpegInfo* jpeg, Block* const* blocks);

// These store nothing. Above a band of a parallel decode, the first goes from marker to marker.
NALVO_EXPORT int DRUVJ_SkipMcu(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_SkipMcuDual(JpegInfo* jpeg, Block* const* blocks);

// Stores nothing and records snapshots, which become valid once their MCU has been read.
NALVO_EXPORT int DRUVJ_DecodeMcuScan(JpegInfo* jpeg, Block* const* blocks, uint32_t leaveInvalid);

// Appends a chunk record. Also returns 0 when the list is full or the data has ended.
NALVO_EXPORT int DRUVJ_DecodeMcuDualDecodeDC(JpegInfo* jpeg, Block* const* blocks);

// These follow chunk records where they can, storing the DC terms or nothing. The first fails on an
// impossible DC term as the plain 1/8 decoder does, whether it decoded or replayed it.
NALVO_EXPORT int DRUVJ_DecodeMcu_8to1_dual(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_DecodeMcu_skip_dual(JpegInfo* jpeg, Block* const* blocks);

}  // namespace nalvo::jpeg
