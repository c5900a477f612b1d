// The split by which every heavy stage runs on four threads.
#pragma once

#include <functional>

#include "dng/base/geometry.h"

namespace nalvo::dng {

// Calls `task` for the four quadrants of (0, 0, bounds.bottom, bounds.right) at once, leaving out
// the empty ones. When all have ended, the exception of the first that failed is raised here.
void runOnQuadrants(const NalvoDngRect& bounds,
                    const std::function<void(const NalvoDngRect& quadrant)>& task);

}  // namespace nalvo::dng
