// The kinds of function that decode an MCU and an iMCU row, and the record that holds the choice.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "jpeg/state/block.h"

namespace nalvo::jpeg {

struct JpegInfo;

// What iMCU decoders and row loops give.
enum class RowResult : uint32_t {
  Pending = 0,         // a row loop's ordinary step
  RowDone = 100,       // an iMCU row is done, and more follow
  End = 101,           // the image or the region has ended
  EntropyError = 102,  // never leaves a row loop
  Error = 201,
};

// Decodes one MCU into cleared blocks. Returns 1, or 0 when the data fails.
using DecodeMcuFunc = int (*)(JpegInfo* jpeg, Block* const* blocks);

// Fills the sample rows from the iMCU row `imcuRow`.
using DecodeSingleiMcuFunc = RowResult (*)(JpegInfo* jpeg, ComponentRows samples);

// The same for a band at a reduced scale, with the MCU decoder of that scale.
using DecodePartialFunc = RowResult (*)(JpegInfo* jpeg, ComponentRows samples,
                                        DecodeMcuFunc decode);

struct CoefController {
  // A sequential scan is decoded and transformed in batches, which stay in the first-level cache.
  static constexpr uint32_t kBatchBlocks = 96;

  DecodeSingleiMcuFunc decodeImcu = nullptr;  // whole rows, or a region's from snapshots
  DecodePartialFunc decodePartial = nullptr;  // a band's, from the stream
  uint32_t mcuRows = 0;                       // of the scan, in the iMCU row being decoded
  AlignedBuffer<Block> batch;
};

}  // namespace nalvo::jpeg
