// Stage images from formulas, and their comparison with formulas.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "dng/base/image.h"

namespace nalvo::test {

using SampleFormula = std::function<double(int32_t row, int32_t col, uint32_t plane)>;

// Noise in [0, 1) that depends on the position alone.
inline double noiseAt(int32_t row, int32_t col, uint32_t plane = 0) {
  // Unsigned arithmetic wraps, so negative positions work too. The added constant keeps position
  // 0, 0, 0 from hashing to 0.
  uint32_t bits = row * 0x9E3779B1U + col * 0x85EBCA6BU + plane * 0xC2B2AE35U + 12345;
  bits = (bits ^ bits >> 15) * 0x2C1B3C6DU;
  // Dividing by 2 to the 32nd as a double keeps even the largest value below 1.
  return (bits ^ bits >> 13) / 4294967296.0;
}

// Whole numbers below `limit`.
inline SampleFormula noiseBelow(double limit) {
  return [limit](int32_t row, int32_t col, uint32_t plane) {
    // A limit of 256 gives 0 to 255.
    return std::floor(limit * noiseAt(row, col, plane));
  };
}

inline dng::NalvoDngImage imageOf(int32_t height, int32_t width, uint32_t planes,
                                  dng::PixelType type, const SampleFormula& formula) {
  dng::NalvoDngImage image({0, 0, height, width}, planes, type);
  // The lambda's argument serves for its type alone. The cast drops the fraction for integer
  // samples, so 2.9 is stored as 2, and the formula must stay within the sample type's range.
  dng::withSampleType(type, [&]<typename Sample>(Sample) {
    for (int32_t row = 0; row < height; ++row) {
      for (int32_t col = 0; col < width; ++col) {
        for (uint32_t plane = 0; plane < planes; ++plane) {
          *image.at<Sample>(row, col, plane) = static_cast<Sample>(formula(row, col, plane));
        }
      }
    }
  });
  return image;
}

// The image must outlive the formula.
inline SampleFormula samplesOf(const dng::NalvoDngImage& image) {
  return [&image](int32_t row, int32_t col, uint32_t plane) {
    // The type is looked up for each sample, so one formula serves images of any pixel type, with
    // values widened to double.
    return dng::withSampleType(image.pixelType(), [&]<typename Sample>(Sample) -> double {
      return *image.at<Sample>(row, col, plane);
    });
  };
}

inline testing::AssertionResult imageMatches(const dng::NalvoDngImage& image,
                                             const SampleFormula& expected, double tolerance = 0) {
  const SampleFormula actual = samplesOf(image);
  // Counts from 0, so the image's bounds must start at 0, 0, as those from imageOf do.
  for (int32_t row = 0; row < image.bounds().bottom; ++row) {
    for (int32_t col = 0; col < image.bounds().right; ++col) {
      for (uint32_t plane = 0; plane < image.planes(); ++plane) {
        const double got = actual(row, col, plane);
        const double wanted = expected(row, col, plane);
        // A NaN on either side fails this comparison and so counts as a mismatch. The first
        // mismatch ends the search.
        if (std::abs(got - wanted) <= tolerance) continue;
        return testing::AssertionFailure() << "row " << row << ", column " << col << ", plane "
                                           << plane << " holds " << got << ", not " << wanted;
      }
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace nalvo::test
