// The two forms of the encoder's log lines.
#pragma once

#include "core/log.h"

namespace nalvo::encode {

inline constexpr Logger kEncodeLog{"NJPEG_STAT"};

inline constexpr const char* kAllocationFailed = "memalloc Fail!!";

inline void logReason(const char* function, const char* reason, int site) {
  kEncodeLog.print("[%s : %s(%d)]\n", function, reason, site);
}

}  // namespace nalvo::encode
