// The statistics scan that fits the Huffman tables of a baseline encode to its picture.
//
// The scans return 1, or 0 when they have built nothing; the standard tables will then do.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

// One band's share of a scan on several threads.
struct EncScanBand {
  RawInfo raw;
  int32_t quality;
  int32_t result;
  PerHuffmanTable<SymbolCounts> counts;
};

// Builds the tables of the picture's components into `option`, on the calling thread.
NALVO_EXPORT int ruv_get_scanning_huffman(const RawInfo* raw, int32_t quality, EncOption* option);

// The same tables from four threads, for 512 rows or more; then it refuses NV12 and NV21.
NALVO_EXPORT int ruv_multi_scanning_huffman(const RawInfo* raw, int32_t quality, EncOption* option);

// Adds the symbols of a picture or band to two DC and two AC tables of 257 counts.
NALVO_EXPORT int ruv_get_scanning_huffman_with_ptr(const RawInfo* raw, int32_t quality,
                                                   uint64_t* const* dcCounts,
                                                   uint64_t* const* acCounts);

// The thread routine over an EncScanBand. Returns null.
NALVO_EXPORT void* _ruv_thread_scan_huffman(void* band);

}  // namespace nalvo::encode
