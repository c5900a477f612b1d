// The loops that step a decoder through its rows. All run on the calling thread.
#pragma once

#include <cstdint>

#include "jpeg/decode/child_job.h"
#include "jpeg/entropy/row_loops.h"
#include "jpeg/setup/initialize.h"

namespace nalvo::jpeg {

constexpr bool endsTheDecode(RowResult result) {
  return result == RowResult::End || result == RowResult::Error;
}

// The row loop that suits the decoder's frame, scale and region.
RowLoopFunc rowLoopFor(const JpegInfo& jpeg);

// One step of a row loop, counted.
inline RowResult stepRow(JpegInfo& jpeg, RowLoopFunc rowLoop) {
  uint32_t rows = 0;
  const RowResult result = rowLoop(&jpeg, nullptr, &rows, 1);
  jpeg.output.scaledRow += rows;
  return result;
}

// Steps while `goOn()` holds and the output is not complete. Gives the last step's result.
template <typename Condition>
RowResult stepRowsWhile(JpegInfo& jpeg, RowLoopFunc rowLoop, Condition goOn) {
  RowResult result = RowResult::Pending;
  while (!endsTheDecode(result) && !jpeg.output.complete() && goOn()) {
    result = stepRow(jpeg, rowLoop);
  }
  return result;
}

// The same with a cancel test before each step, which gives RowResult::Error.
template <typename Condition>
RowResult runRowsWhile(JpegInfo& jpeg, RowLoopFunc rowLoop, Condition goOn) {
  bool cancelled = false;
  const RowResult result = stepRowsWhile(
      jpeg, rowLoop, [&] { return goOn() && !(cancelled = cancelRequested(*jpeg.job)); });
  return cancelled ? RowResult::Error : result;
}

// Decodes every wanted row above scaled row `rowLimit`. A decoder with a region map jumps to the
// first of them.
RowResult runRows(JpegInfo& jpeg, RowLoopFunc rowLoop, uint32_t rowLimit = UINT32_MAX);

// Passes over the rest of the compressed data without output, recording snapshots.
RowResult scanToEnd(JpegInfo& jpeg);

// Sequential images at full scale: whole, a band, or a region from the map.
NALVO_EXPORT RowResult DRUVJ_Decode_Dualcore_1to1(DecInfo* job, OutputTarget* target,
                                                  JpegInfo* jpeg, uint32_t rowLimit);

// A band at any scale. A progressive image is an error.
NALVO_EXPORT RowResult DRUVJ_Decode_Dualcore_Nto1(DecInfo* job, OutputTarget* target,
                                                  JpegInfo* jpeg, uint32_t rowLimit,
                                                  uint32_t scaleIndex);

// A whole image at any scale. A progressive image is left alone.
NALVO_EXPORT RowResult DRUVJ_Decode_Dualcore_Nowait(DecInfo* job, OutputTarget* target,
                                                    JpegInfo* jpeg, uint32_t rowLimit,
                                                    uint32_t scaleIndex);

// Does nothing; see DRUVJ_Decode_Dualcore_8to1_NoWait.
NALVO_EXPORT RowResult DRUVJ_Decode_Dualcore_8to1();

}  // namespace nalvo::jpeg
