// The filters of the noise reduction, each for one plane.
#pragma once

#include <cstdint>

#include "dng/pipeline/noise/image_array.h"

namespace nalvo::dng {

// Every result is a plane of bytes, and an output buffer may be the input.
struct NalvoDngBilateralFilter {
  // Replaces the samples that lie more than `threshold` from their 5 x 5 median.
  static void removeSpike(const void* buffer, int32_t width, int32_t height, ElementType type,
                          uint8_t* output, uint8_t threshold);
  static NalvoDngImageArray removeSpike(const NalvoDngImageArray& plane, uint8_t threshold);

  static void medianFilter(const void* buffer, int32_t width, int32_t height, ElementType type,
                           uint8_t* output);
  static NalvoDngImageArray medianFilter(const NalvoDngImageArray& plane);

  // Blurs over about `spaceSigma` pixels, but not across steps well above `rangeSigma`.
  static void bilateralFilter(const void* buffer, int32_t width, int32_t height, ElementType type,
                              uint8_t* output, double rangeSigma, double spaceSigma);
  static NalvoDngImageArray bilateralFilter(const NalvoDngImageArray& plane, double rangeSigma,
                                            double spaceSigma);
};

}  // namespace nalvo::dng
