// The outcome of DNG code that may raise.
#pragma once

#include "dng/base/errors.h"

namespace nalvo::test {

// DngErrorCode::None when `run` returns.
template <typename Run>
dng::DngErrorCode errorOf(Run run) {
  try {
    run();
    return dng::DngErrorCode::None;
  } catch (const dng::NalvoDngException& exception) {
    return exception.code();
  }
}

}  // namespace nalvo::test
