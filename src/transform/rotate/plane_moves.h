// The vector moves that every rotation and mirror is made of. Units are 1, 2 or 4 bytes.
#pragma once

#include "transform/common/planes.h"

namespace nalvo::transform {

// Column c of the `size` units at `from` becomes row c of `to`.
void transposePlane(ConstRows from, Rows to, Extent size, int unitBytes);

// Each row of `to` gets the units of that row of `from` in reverse order. The two may be the same.
void mirrorRows(ConstRows from, Rows to, Extent size, int unitBytes);

void swapBytes(uint8_t* first, uint8_t* second, size_t count);

// The same moves for four rows of four 4-byte pixels that lie anywhere.
void transposeFourByFour(const std::array<const uint8_t*, 4>& from,
                         const std::array<uint8_t*, 4>& to);
void mirrorFourByFour(const std::array<const uint8_t*, 4>& from, const std::array<uint8_t*, 4>& to);

}  // namespace nalvo::transform
