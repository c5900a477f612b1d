// The bilinear resize of one plane.
#pragma once

#include "transform/common/planes.h"

namespace nalvo::transform {

constexpr int kBilinearBits = 12;
constexpr int kBilinearOne = 1 << kBilinearBits;

// An output lies `fraction` of the way from source sample `position` to the next. In the tail there
// may be no next one, and the fraction is 0.
struct BilinearSample {
  int position;
  int fraction;
  bool isTail;
};

// One direction of a plane, over the tables of the luma plane.
struct BilinearAxis {
  const int32_t* positions = nullptr;
  const int32_t* fractions = nullptr;
  int firstTail = 0;
  int subsampling = 1;  // 2 for chroma, which takes the fraction of its block's first luma sample

  BilinearSample operator[](int output) const {
    const int luma = output * subsampling;
    const bool isTail = luma >= firstTail;
    return {positions[luma] >> (subsampling - 1), isTail ? 0 : fractions[luma], isTail};
  }
};

struct BilinearPlane {
  ConstRows source;
  Rows destination;
  int unitBytes = 1;  // 1, 2 or 4
  int width = 0;      // units written in each row
  BilinearAxis columns;
  BilinearAxis rows;
};

// Writes a band of destination rows.
void interpolateRows(const BilinearPlane& plane, Band band);

}  // namespace nalvo::transform
