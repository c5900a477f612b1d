// The four passes of a progressive scan (T.81 Annex G), over a run of MCUs or over one.
#pragma once

#include <array>

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

enum class Pass { FirstDc, FirstAc, RefineDc, RefineAc };

inline Pass passOf(const Scan& scan) {
  if (scan.bitHigh == 0) return scan.spectralStart == 0 ? Pass::FirstDc : Pass::FirstAc;
  return scan.spectralStart == 0 ? Pass::RefineDc : Pass::RefineAc;
}

enum class SnapshotUse { None, Record, Reload };

// Neighbouring MCUs of one row, the first of which is `jpeg.mcu`.
struct McuRun {
  std::array<Block*, kMaxBlocksInMcu> blocks{};     // of the first MCU
  std::array<uint32_t, kMaxBlocksInMcu> strides{};  // from each to its like in the next MCU
  uint64_t* nonzero = nullptr;  // a mask for every block, in coding order; for the AC passes
  uint32_t count = 0;
};

// False when the data fails, or a snapshot cannot be made or used.
[[nodiscard]] bool decodeProgressiveRun(JpegInfo& jpeg, Pass pass, SnapshotUse use,
                                        const McuRun& run);

// One MCU, whose blocks hold what earlier scans gave them. Each returns 1, or 0 as above. The Scan
// forms record snapshots, and the Region forms resume from them.
NALVO_EXPORT int DRUVJ_ProgDecodeMcu_DC(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_ProgDecodeMcu_DCScan(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_ProgDecodeMcu_DCRegion(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_ProgDecodeMcu_AC(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_ProgDecodeMcu_ACScan(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_ProgDecodeMcu_ACRegion(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_ProgDecodeMcuRefine_DC(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_ProgDecodeMcuRefine_DCScan(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_ProgDecodeMcuRefine_DCRegion(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_ProgDecodeMcuRefine_AC(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_ProgDecodeMcuRefine_ACScan(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_ProgDecodeMcuRefine_ACRegion(JpegInfo* jpeg, Block* const* blocks);

// A first pass and a refinement over whichever band the scan names.
NALVO_EXPORT int DRUVJ_ProgDecodeMcu(JpegInfo* jpeg, Block* const* blocks);
NALVO_EXPORT int DRUVJ_ProgDecodeMcuRefine(JpegInfo* jpeg, Block* const* blocks);

}  // namespace nalvo::jpeg
