// How far a target size reduces an image.
#pragma once

#include <cstdint>

namespace nalvo::jpeg {

struct Reduction {
  int64_t imageWidth;
  int64_t imageHeight;
  int64_t targetWidth;
  int64_t targetHeight;
};

// The largest power of two, `limit` at most, by which the less reduced axis can be divided and
// still reach the target. 0 when a size is below 1.
uint32_t largestSampleSize(const Reduction& reduction, uint32_t limit);

// The power of two, 1 to 32, that turns the image into the target on both axes; 0 if there is none.
uint32_t exactSampleSize(const Reduction& reduction);

}  // namespace nalvo::jpeg
