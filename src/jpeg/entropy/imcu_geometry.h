// Where an iMCU row lies in the scaled picture, and which of its MCUs the output needs.
#pragma once

#include <algorithm>
#include <cstdint>

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// `end` is exclusive.
struct IndexRange {
  uint32_t begin = 0;
  uint32_t end = 0;

  uint32_t size() const { return end - begin; }
  bool empty() const { return begin >= end; }
  IndexRange cutTo(IndexRange other) const {
    const uint32_t first = std::max(begin, other.begin);
    return {first, std::max(first, std::min(end, other.end))};
  }
};

// Whether the decoder reads the stream from the top for the sake of a part of the picture.
inline bool decodesBand(const JpegInfo& jpeg) {
  return jpeg.job->region.enabled != 0 && !jpeg.startsFromSnapshots();
}

// Whether the frame has three components, of which only the first may have several blocks an MCU.
bool hasPlainSampling(const Frame& frame, uint32_t lumaH, uint32_t lumaV);

// Below 1/8: the image row whose blocks stand for a scaled row.
uint32_t pickedImageRow(const JpegInfo& jpeg, uint32_t scaledRow);

// The scaled rows that an iMCU row yields. Below 1/8 there may be none.
IndexRange scaledRowsOf(const JpegInfo& jpeg, uint32_t imcuRow);

// The first iMCU row that the output needs.
uint32_t firstNeededImcuRow(const JpegInfo& jpeg);

// Whether the output needs any sample of the iMCU row that is being decoded.
bool imcuRowIsNeeded(const JpegInfo& jpeg);

// The MCU columns of the current scan that the output needs.
IndexRange neededMcuColumns(const JpegInfo& jpeg);

// The same, from the snapshot at or before the first.
IndexRange columnsFromSnapshot(const JpegInfo& jpeg);

// Sets the controller's count of MCU rows for the current scan and iMCU row.
NALVO_EXPORT void DRUVJ_SetupiMcu(JpegInfo* jpeg);

// Data that fails within the last rows of the picture does not fail the decode.
bool failureIsTolerated(const JpegInfo& jpeg);

// Counts the iMCU row that has been read: RowDone, or End after the last.
RowResult leaveImcuRow(JpegInfo& jpeg);

// The same, after telling the output stage how many rows the sample buffers now hold.
RowResult deliverImcuRow(JpegInfo& jpeg);

}  // namespace nalvo::jpeg
