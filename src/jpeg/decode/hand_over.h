// Two decoders of one image, on two threads, that spare each other work by handing their state
// over. No strategy of the library sets this up; it is for callers of the inner stages.
#pragma once

#include <cstdint>

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// Values of DecParallel::handOverMode.
inline constexpr uint32_t kHandsOver = 1;
inline constexpr uint32_t kTakesOver = 2;

enum class HandOverResult : int32_t {
  None = 201,
  Recorded = 301,
  NothingToTake = 302,
  OtherIsAhead = 303,  // this row is not to be read at all
  TookOver = 304,
  OtherIsBehind = 305,
};

// The upper decoder notes its state at each row of the image's first half. The lower one jumps
// ahead to the latest such row.
NALVO_EXPORT HandOverResult DRUVJ_LookUpOtherThread(JpegInfo* jpeg);

// The same as a decoder's hook.
bool rowWasHandedOver(JpegInfo& jpeg);

struct DualDecodeArg {
  JpegInfo* jpeg;
  DecInfo* job;     // whose mutex guards the claims
  int32_t* claims;  // one for each scaled row, zero at first; shared by the two threads
  uint32_t scaled;
};

// A thread body: decodes the iMCU rows that the other thread has not claimed. Returns null.
NALVO_EXPORT void* dualdecode_jpeg(void* arg);

}  // namespace nalvo::jpeg
