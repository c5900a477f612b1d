// The split by which every heavy stage runs on four threads.
#pragma once

#include <functional>

#include "dng/base/geometry.h"

namespace nalvo::dng {

// Light work takes about a nanosecond a pixel: too little to pay for threads on a screen tile.
enum class Work { Light, Heavy };

// Calls `task` for the four quadrants of (0, 0, bounds.bottom, bounds.right) at once, leaving out
// the empty ones. When all have ended, the exception of the first that failed is raised here.
// For light work on a small area the calls follow one another on the caller's thread.
void runOnQuadrants(const NalvoDngRect& bounds,
                    const std::function<void(const NalvoDngRect& quadrant)>& task,
                    Work work = Work::Heavy);

}  // namespace nalvo::dng
