// The vector and the strided roads of the area kernels must agree.
#include "dng/base/area_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "support/simd_targets.h"

namespace nalvo::dng {
namespace {

TEST(AreaKernels, EverySampleSurvivesTheRoundTripThroughFloats) {
  std::vector<uint16_t> samples(kUint16Values - 1);
  std::iota(samples.begin(), samples.end(), 1);
  const AreaCounts counts{.cols = static_cast<uint32_t>(samples.size())};
  test::forEachSimdTarget([&] {
    for (const ptrdiff_t step : {1, 2}) {
      std::vector<float> floats(samples.size() * step);
      std::vector<uint16_t> back(samples.size());
      DoCopyArea16_R32(samples.data(), floats.data(), counts, {}, {.col = step}, UINT16_MAX);
      DoCopyAreaR32_16(floats.data(), back.data(), counts, {.col = step}, {}, UINT16_MAX);
      EXPECT_EQ(back, samples);
    }
  });
}

TEST(AreaKernels, ANanIsBlackInACopyAndWhiteInAPolynomial) {
  test::forEachSimdTarget([] {
    const std::vector<float> floats{NAN, -1, 2, INFINITY, 0.5F, 0.001F, -INFINITY, 1, NAN};
    std::vector<uint8_t> bytes(floats.size());
    DoCopyAreaR32_8(floats.data(), bytes.data(), {.cols = 9}, {}, {}, UINT8_MAX);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 255, 255, 128, 0, 0, 255, 0}));

    std::vector<uint16_t> samples{40000, 7, 10000, 7, 0};
    std::vector<float> work(samples.size());
    const float doubling[] = {0, 2};
    doMapPoly16(samples.data(), work.data(), 0, 1, 5, 1, 2, doubling, 1);
    EXPECT_EQ(samples, (std::vector<uint16_t>{65535, 7, 20000, 7, 0}));
    const float broken[] = {NAN};
    doMapPoly16(samples.data(), work.data(), 0, 1, 5, 1, 1, broken, 0);
    EXPECT_EQ(samples, std::vector<uint16_t>(5, 65535));
  });
}

}  // namespace
}  // namespace nalvo::dng
