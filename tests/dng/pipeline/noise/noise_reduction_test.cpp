// The median against a sort, and the smoothing filters by what they keep and what they remove.
#include "dng/pipeline/noise/noise_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dng/pipeline/noise/bilateral_filter.h"
#include "dng/pipeline/noise/median.h"
#include "support/dng_images.h"
#include "support/pictures.h"
#include "support/simd_targets.h"

namespace nalvo::dng {
namespace {

using namespace test;
using Filter = NalvoDngBilateralFilter;

// Checks the median filters against a sorted 5 by 5 window whose coordinates are clamped at the
// border, and the smoothing filters against the noise-free picture. A sample is replaced only if
// it differs from the median by more than 20, so a difference of exactly 20 stays. The filters
// mostly run in place, with one buffer as source and destination, so a result that depended on
// samples already overwritten would show. noisyStep supplies both the noisy input and, with no
// noise, the expected output.
TEST(Median, ReplacesWhatLiesBeyondTheThreshold) {
  forEachSimdTarget([] {
    for (const NalvoDngPoint size : {NalvoDngPoint{19, 71}, {1, 1}, {2, 3}, {7, 1}}) {
      const Bytes source = randomBytes(size.v * size.h);
      Bytes medians;
      Bytes despiked;
      for (int i = 0; i < size.v * size.h; ++i) {
        uint8_t window[25];
        for (int k = 0; k < 25; ++k) {
          window[k] = source[std::clamp(i / size.h + k / 5 - 2, 0, size.v - 1) * size.h +
                             std::clamp(i % size.h + k % 5 - 2, 0, size.h - 1)];
        }
        insertion_sort(window, 25);
        medians.push_back(window[12]);
        despiked.push_back(std::abs(source[i] - window[12]) > 20 ? window[12] : source[i]);
      }
      Bytes plane = source;
      Filter::removeSpike(plane.data(), size.h, size.v, ElementType::Uint8, plane.data(), 20);
      EXPECT_TRUE(bytesMatch(plane, despiked));

      std::vector<float> floats(source.begin(), source.end());
      Filter::medianFilter({floats.data(), size.h, size.v, ElementType::Float})
          .convertBufferFromByte(plane.data(), ElementType::Uint8);
      EXPECT_TRUE(bytesMatch(plane, medians));
    }
  });
}

// Two levels side by side, under noise of that amplitude.
SampleFormula noisyStep(double dark, double bright, double noise) {
  // The edge lies between columns 39 and 40. Each plane draws its own noise, so planes that are
  // equal without noise differ with it.
  return [=](int row, int col, uint32_t plane) {
    return std::round((col < 40 ? dark : bright) + noise * (2 * noiseAt(row, col, plane) - 1));
  };
}

TEST(BilateralFilter, SmoothsNoiseAndKeepsAnEdge) {
  for (const double noise : {0, 6}) {
    NalvoDngImage plane = imageOf(67, 90, 1, PixelType::Uint8, noisyStep(40, 200, noise));
    auto* bytes = plane.at<uint8_t>(0, 0);
    Filter::bilateralFilter(bytes, 90, 67, ElementType::Uint8, bytes, 16, 32);
    // The tolerance is 0 without noise, so the edge must survive exactly, and 1 for an amplitude
    // of 6.
    EXPECT_TRUE(imageMatches(plane, noisyStep(40, 200, 0), noise / 6));
  }
}

TEST(NoiseReduction, TakesTheColourOutOfNoiseUnlessCancelled) {
  // The mean difference between planes 0 and 2. It is 0 for the clean step, whose planes are
  // equal; evenly spread noise of amplitude 9 gives about 18 / 3 = 6, above the 5 asked for before
  // filtering.
  const auto colorfulness = [](const NalvoDngImage& image) {
    const SampleFormula at = samplesOf(image);
    double sum = 0;
    for (int i = 0; i < 45 * 77; ++i) {
      sum += std::abs(at(i / 77, i % 77, 0) - at(i / 77, i % 77, 2));
    }
    return sum / (45 * 77);
  };
  const int32_t stop = 1;
  const NalvoDngNoiseReduction twice(2);
  for (const uint32_t planes : {3, 4}) {
    NalvoDngImage image = imageOf(45, 77, planes, PixelType::Uint8, noisyStep(60, 180, 9));
    const auto reduce = [&](const StageContext& context) {
      auto* rgba = image.at<uint8_t>(0, 0);
      // Three planes go through the overload for images, four through the one for a pointer and
      // bounds.
      if (planes == 3) return twice.doNoiseReductionBiLateralFilter(context, image, image);
      twice.doNoiseReductionBiLateralFilter(context, rgba, rgba, image.bounds());
    };
    reduce({.decoderCancel = &stop});
    // The cancelled call must leave every sample as it was, since the next call starts from this
    // image.
    ASSERT_TRUE(imageMatches(image, noisyStep(60, 180, 9)));
    ASSERT_GT(colorfulness(image), 5);

    *image.at<uint8_t>(20, 20, 1) = 255;
    reduce({});
    EXPECT_LT(colorfulness(image), 1);
    const auto clean = [](int y, int x, int p) {
      // The fourth plane comes out as 255 whatever it held. The 255 written to plane 1 at row 20,
      // column 20 must fall back to within 11 of 60.
      return p == 3 ? 255 : noisyStep(60, 180, 0)(y, x, p);
    };
    EXPECT_TRUE(imageMatches(image, clean, 11));
  }
}

TEST(NoiseReduction, TheMosaicVariantMixesNoColours) {
  // Neighbours of different colour are 20000 apart, so even a hundredth of one mixed in shifts a
  // sample by 200, ten times the tolerance. The spot of 49400 must return to about 49000.
  const auto scene = [](int row, int col, int) { return 9000 + 20000 * (row % 2 + col % 2); };
  NalvoDngImage mosaic = imageOf(20, 21, 1, PixelType::Uint16, [&](int row, int col, int) {
    return scene(row, col, 0) + (row == 9 && col == 9 ? 400 : 0);
  });
  NalvoDngNoiseReduction(1).doNoiseReduction({}, mosaic);
  EXPECT_TRUE(imageMatches(mosaic, scene, 20));
}

}  // namespace
}  // namespace nalvo::dng
