// The one exception of the DNG code, its codes and the log lines that go with them.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "core/log.h"

namespace nalvo::dng {

// These values reach callers as the results of the entry points.
enum class DngErrorCode : int32_t {
  None = 1,
  Unknown = -10000,
  NotYetImplemented = -9999,
  Silent = -9998,
  UserCanceled = -9997,
  HostInsufficient = -9996,
  Memory = -9995,
  BadFormat = -9994,
  MatrixMath = -9993,
  OpenFile = -9992,
  ReadFile = -9991,
  WriteFile = -9990,
  EndOfFile = -9989,
  FileIsDamaged = -9988,
  ImageTooBigForDng = -9987,
  ImageTooBigForTiff = -9986,
  UnsupportedVersion = -9985,
  Overflow = -9984,
  WarpInRegionDecode = -9983,
};

inline constexpr Logger kDngLog{"NALVODNG_N", LogPriority::Error};

// Thrown only by Throw_dng_error and caught only at the exported functions.
class NalvoDngException {
 public:
  explicit NalvoDngException(DngErrorCode code) : code_(code) {}
  DngErrorCode code() const { return code_; }

 private:
  DngErrorCode code_;
};

// Logs `message` (or the code's own text) with the detail, unless silent, and throws the code.
[[noreturn]] void Throw_dng_error(DngErrorCode code, const char* message = nullptr,
                                  const char* detail = nullptr, bool silent = false);

// The refusal of a malformed file; `detail` names the check that failed.
[[noreturn]] inline void throwBadFormat(const char* detail) {
  Throw_dng_error(DngErrorCode::BadFormat, nullptr, detail);
}

// These two only log. `detail` may be null.
NALVO_EXPORT void ReportWarning(const char* message, const char* detail);
NALVO_EXPORT void ReportError(const char* message, const char* detail);

}  // namespace nalvo::dng
