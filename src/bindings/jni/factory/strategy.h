// When a JPEG is worth several threads. The natives differ in how they reckon it.
#pragma once

#include <cstdint>

#include "bindings/api/image_source.h"

namespace nalvo::jni {

// Whether an output of so many pixels, at that reduction, repays starting threads.
constexpr bool repaysThreads(uint64_t outputPixels, int32_t sampleSize) {
  constexpr uint64_t kFewestPixels = 196'608;
  constexpr int32_t kLargestSampleSize = 7;
  return sampleSize <= kLargestSampleSize && outputPixels >= kFewestPixels;
}

// Whether the output has more than 1/64 of the image's pixels. The products wrap at 32 bits, which
// can only change the number of threads.
constexpr bool isMildReduction(Size image, Size output) {
  return image.width * image.height < output.width * output.height * 64;
}

}  // namespace nalvo::jni
