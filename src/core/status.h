// How stages report their result, and the process-wide last error.
#pragma once

#include <cstdint>

#include "core/atomic.h"
#include "nalvo/common.h"

namespace nalvo {

enum class Status : int32_t { Ok = 200, Error = 201 };

enum class ErrorCode : int32_t {
  None = NALVO_ERROR_NONE,
  NullArgument = NALVO_ERROR_NULL_ARGUMENT,
  Initialization = NALVO_ERROR_INITIALIZATION,
  OutOfMemory = NALVO_ERROR_OUT_OF_MEMORY,
  BadData = NALVO_ERROR_BAD_DATA,
  SourceKind = NALVO_ERROR_SOURCE_KIND,
  EmptySource = NALVO_ERROR_EMPTY_SOURCE,
  CannotOpen = NALVO_ERROR_CANNOT_OPEN,
};

inline void setError(ErrorCode code) { storeRelaxed(gNALVODRUV_Error, static_cast<int32_t>(code)); }
inline void clearError() { setError(ErrorCode::None); }
inline ErrorCode lastError() { return static_cast<ErrorCode>(loadRelaxed(gNALVODRUV_Error)); }

// Sets the last error and passes `result` on: `return failWith(ErrorCode::BadData, 0);`
template <typename Result>
Result failWith(ErrorCode code, Result result) {
  setError(code);
  return result;
}

}  // namespace nalvo
