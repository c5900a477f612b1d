// The process-wide error value of the encode functions.
#pragma once

#include "core/atomic.h"
#include "nalvo/jpeg_encode.h"

namespace nalvo::encode {

inline void setLastError(NalvoEncodeError error) { storeRelaxed(debug_DruvCodecError, error); }

}  // namespace nalvo::encode
