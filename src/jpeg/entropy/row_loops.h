// The steps that the drivers call: each decodes an iMCU row when the sample rows are used up, and
// outputs one or two rows. `out` and `rowsAvailable` are handed on to the output stage, which adds
// the rows of the step to `*rowCounter`. Most successful steps give RowResult::Pending.
#pragma once

#include "jpeg/entropy/imcu_geometry.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

using RowLoopFunc = RowResult (*)(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                                  uint32_t rowsAvailable);

// Sequential images: full scale, reduced, a full-scale region from snapshots, a full-scale band.
NALVO_EXPORT RowResult DRUVJ_ProcessData(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                                         uint32_t rowsAvailable);
NALVO_EXPORT RowResult DRUVJ_ProcessData_resize(JpegInfo* jpeg, SampleRows out,
                                                uint32_t* rowCounter, uint32_t rowsAvailable);
NALVO_EXPORT RowResult DRUVJ_ProcessDataRegion(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                                               uint32_t rowsAvailable);
NALVO_EXPORT RowResult DRUVJ_ProcessDataPartial(JpegInfo* jpeg, SampleRows out,
                                                uint32_t* rowCounter, uint32_t rowsAvailable);

// Counts the rows without writing them.
NALVO_EXPORT RowResult DRUVJ_ProcessDataSkipRow(JpegInfo* jpeg, SampleRows out,
                                                uint32_t* rowCounter, uint32_t rowsAvailable);

// One whole iMCU row a call, added to the scaled-row counter here. With `skip` its data is passed
// over, and the output cursors only move.
NALVO_EXPORT RowResult DRUVJ_ProcessMCU(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                                        uint32_t rowsAvailable, int32_t skip);
NALVO_EXPORT RowResult DRUVJ_ProcessDataMCU_resize(JpegInfo* jpeg, SampleRows out,
                                                   uint32_t* rowCounter, uint32_t rowsAvailable,
                                                   int32_t skip);

// Entropy only, one iMCU row a call, until RowResult::End. With both words 0 it records snapshots
// into the table of _createEntropyState; with both 1 it appends chunk records.
NALVO_EXPORT RowResult DRUVJ_ProcessDataScan(JpegInfo* jpeg, uint32_t* rowCounter,
                                             uint32_t scanWord, uint32_t scanMode);

enum class ScanMode : uint32_t { Snapshots = 0, ChunkRecords = 1 };

inline RowResult scanImcuRow(JpegInfo& jpeg, ScanMode mode) {
  const auto word = static_cast<uint32_t>(mode);
  uint32_t rows = 0;
  return DRUVJ_ProcessDataScan(&jpeg, &rows, word, word);
}

// Progressive images, once their scans are recorded. The last is entropy only, as above.
NALVO_EXPORT RowResult DRUVJ_ProgProcessData(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                                             uint32_t rowsAvailable);
NALVO_EXPORT RowResult DRUVJ_ProgProcessData_resize(JpegInfo* jpeg, SampleRows out,
                                                    uint32_t* rowCounter, uint32_t rowsAvailable);
NALVO_EXPORT RowResult DRUVJ_ProgProcessDataScan(JpegInfo* jpeg, SampleRows out,
                                                 uint32_t* rowCounter, uint32_t rowsAvailable);

// Sets every counter so that the next step decodes that iMCU row. The stream is the caller's to
// restore, unless the decoder starts from snapshots.
void startAtImcuRow(JpegInfo& jpeg, uint32_t imcuRow);

}  // namespace nalvo::jpeg
