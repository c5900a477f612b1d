// Parallel decoding at 1/8 and below of an image without restart markers.
//
// Scanners start at guessed offsets and note, for each MCU, where it ends and its DC differences.
// Huffman codes fall into step by themselves, so after a little nonsense a scanner's records are
// true. The one real decoder takes over a chunk's records from the first that ends exactly where
// it stands; a scanner that never fell into step merely saves it no work.
#pragma once

#include <cstdint>

#include "jpeg/setup/initialize.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

class ChunkMerger;

// The work of one scanner.
struct ScanTaskArg {
  JpegInfo* scanner = nullptr;  // set to record, and standing at the start of its chunk
  ChunkMerger* merger = nullptr;
  uint32_t chunk = 0;
  uint32_t end = 0;  // it stops at the first row that begins at or behind this offset
};

// Runs a sequential decoder to its end, with scanners when the source is large enough to repay
// them. It uses the job's pool if there is one. A progressive image is left alone.
NALVO_EXPORT RowResult DRUVJ_Decode_Dualcore_8to1_NoWait(DecInfo* job, OutputTarget* target,
                                                         JpegInfo* jpeg, uint32_t rowLimit,
                                                         uint32_t scaleIndex);

// Scans one chunk. All three return 0.
NALVO_EXPORT int scan_jpeg(ScanTaskArg* task);

// The pool's task: that, and then merges as far as the finished chunks reach.
NALVO_EXPORT int scan_n_merge_jpeg(ScanTaskArg* task);

// Takes the task's decoder over the rest of the image, for its snapshots and mid-points.
NALVO_EXPORT int scan_jpeg_mid_point(ScanTaskArg* task);

NALVO_EXPORT void njpeg_set_multiscan_interval(DecInfo* job, int32_t interval);
NALVO_EXPORT int32_t njpeg_get_multiscan_interval(const DecInfo* job);

}  // namespace nalvo::jpeg
