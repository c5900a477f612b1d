// The log tags of the transforms.
#pragma once

#include "core/log.h"

namespace nalvo::transform {

inline constexpr Logger kResizeLog{"NRESIZE", LogPriority::Info, "[%s:%d]\n"};
inline constexpr Logger kRotateLog{"NROTATE"};
inline constexpr Logger kColorLog{"CSC"};

}  // namespace nalvo::transform
