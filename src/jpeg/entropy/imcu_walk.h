// The one walk over the MCUs of an iMCU row, which all sequential iMCU decoders are forms of.
#pragma once

#include "jpeg/entropy/mcu_batch.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

enum class Coverage {
  Whole,   // reads every MCU, and decodes those that the output needs
  Band,    // the same, unless another decoder has taken the row over
  Region,  // reads only what the output needs, from the snapshot before it
};

// The log line of a failure. Without a site, `text` is the whole line.
struct FailureLine {
  const char* text;
  int site = 0;
};

struct ImcuWalk {
  Coverage coverage;
  DecodeMcuFunc decode;
  FailureLine failure;
  BatchSink sink = transformBatch;  // null: no MCU is needed
  DecodeMcuFunc resume = nullptr;   // for the first MCU of a region's row

  // When set, serves the last MCU column in place of `decode`.
  DecodeMcuFunc decodeLast = nullptr;
  // When set, logged for the last column of the image, or the first of a region.
  int edgeSite = 0;
};

// Reads the iMCU row `jpeg.imcuRow` and counts it. Gives End without reading once the output is
// complete, and EntropyError for a failure that is not tolerated; a tolerated one leaves gray MCUs.
RowResult walkImcuRow(JpegInfo& jpeg, ComponentRows samples, const ImcuWalk& walk);

// Reads every MCU of that row with a decoder that stores nothing. False at the first failure.
[[nodiscard]] bool passOverImcuRow(JpegInfo& jpeg, DecodeMcuFunc pass);

// Passes over an MCU and records its snapshot.
int passOverAndRecord(JpegInfo* jpeg, Block* const* blocks);

}  // namespace nalvo::jpeg
