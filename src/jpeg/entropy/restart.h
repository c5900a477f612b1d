// Restart markers: taking them in turn, finding the way back after damage, and passing over whole
// intervals. Each function returns 0 when the source ends before a marker.
#pragma once

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// Takes the marker that is due, and resets the predictors and the countdown.
NALVO_EXPORT int DRUVJ_ProcessRestartMarker(JpegInfo* jpeg);

// Drops the buffered bits and makes the next marker of any kind the pending one.
NALVO_EXPORT int DRUVJ_NextRestartMarker(JpegInfo* jpeg);

// Given that restart marker number `expected` was due, either takes a marker in its place or leaves
// one pending, which makes the coming interval empty.
NALVO_EXPORT int DRUVJ_ResyncToRST(JpegInfo* jpeg, uint32_t expected);

enum class RestartSkip : int32_t { NotSkipped = 0, SkippedAfterMarker = 1, Skipped = 2 };

// Counts the current MCU without reading it, if its whole interval lies above the band: such an
// interval costs one search for the next marker.
NALVO_EXPORT RestartSkip DRUVJ_SkipMcuUsingRST(JpegInfo* jpeg);

inline bool restartIsDue(const JpegInfo& jpeg) {
  return jpeg.restartInterval != 0 && jpeg.entropy.coding.restartCountdown == 0;
}

[[nodiscard]] inline bool restartIfDue(JpegInfo& jpeg) {
  return !restartIsDue(jpeg) || DRUVJ_ProcessRestartMarker(&jpeg) != 0;
}

// `count` is at most what the interval has left.
inline void countMcus(JpegInfo& jpeg, uint32_t count) {
  if (jpeg.restartInterval != 0) jpeg.entropy.coding.restartCountdown -= count;
}

}  // namespace nalvo::jpeg
