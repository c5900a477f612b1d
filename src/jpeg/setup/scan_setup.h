// Readies a decoder for the scan whose header has just been parsed.
#pragma once

#include "core/status.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// The scan's geometry, quantisers and Huffman tables, and the start of its data.
NALVO_EXPORT Status DRUVJ_SetupScan(JpegInfo* jpeg);
NALVO_EXPORT Status DRUVJ_SetupScanForMidPoint(JpegInfo* jpeg);

// That, then the multipliers of the inverse DCTs and the choice of iMCU decoders. The output stage
// must have been set up.
NALVO_EXPORT Status DRUVJ_InitDecBeforeScan(JpegInfo* jpeg);
NALVO_EXPORT Status DRUVJ_InitDecBeforeScanForMidPoint(JpegInfo* jpeg);

// Rows of mid-gray, each a multiple of 64 bytes long, or null. The caller frees the first row, if
// there is one, and then the list, both with DRUV_FakeFree.
NALVO_EXPORT uint8_t** DRUVJ_AllocSampleArry(void* owner, uint32_t width, uint32_t rows,
                                             uint32_t* flag);

// In image pixels.
NALVO_EXPORT uint32_t DRUVJ_GetMcuSampleWidth(const JpegInfo* jpeg);

// How many snapshot slots the first `scanCount` scans take, or all that are recorded so far.
NALVO_EXPORT int32_t DRUVJ_GetSnapshotNumber(const JpegInfo* jpeg, int32_t scanCount);
NALVO_EXPORT int32_t DRUVJ_GetCurrentSnapshotNumber(const JpegInfo* jpeg);

NALVO_EXPORT int32_t DRUVJ_GetGCD(int32_t a, int32_t b);

}  // namespace nalvo::jpeg
