// Estimates of a bad pixel that follow the edges around it instead of blurring them.
#pragma once

#include <cstdint>

#include "dng/pipeline/opcodes/bayer_plane.h"

namespace nalvo::dng {

// How many rows and columns each estimate looks to every side.
inline constexpr int32_t kIsolatedPixelReach = 2;
inline constexpr int32_t kBadColumnReach = 4;

// All pixels within reach must be sound and inside the plane.
uint16_t estimateIsolatedPixel(const BayerPlane& plane, int32_t row, int32_t col);

// Whether the plane is large enough to mirror the surroundings of a bad column into.
bool hasRoomForColumnRepair(const BayerPlane& plane);
// Reads nothing of the pixel's own column, which must not be the first or the last.
uint16_t estimateInBadColumn(const BayerPlane& plane, int32_t row, int32_t col);

}  // namespace nalvo::dng
