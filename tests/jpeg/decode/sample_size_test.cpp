// The sample-size and integer helpers.
#include <gtest/gtest.h>

#include "nalvo/jpeg_decode.h"

namespace {

// Feeds plain numbers to the helpers, with no picture: each row asks three of them about one pair
// of sizes, and a second test pins the arithmetic edges.
TEST(SampleSize, ChoosesByTheLessReducedAxis) {
  const struct {
    int32_t imageWidth, imageHeight;
    uint32_t width, height;
    // 4096 to 128 is exact at 1/32 though neither choice goes past 16, while 64, at 1/64, is not.
    // Sides round up: 1001 / 2 gives 501, not 500.
    int upToEight, upToSixteen, exact;
  } cases[] = {
      {4000, 3000, 1000, 750, 4, 4, 1},     {4000, 3000, 2001, 1500, 1, 1, 0},
      {640, 480, 100, 100, 4, 4, 0},        {640, 480, 640, 480, 1, 1, 1},
      {1001, 1001, 501, 501, 2, 2, 1},      {1001, 1001, 500, 500, 2, 2, 0},
      {1000, 1000, 333, 333, 2, 2, 0},      {4096, 4096, 200, 200, 8, 16, 0},
      {4096, 4096, 128, 128, 8, 16, 1},     {4096, 4096, 64, 64, 8, 16, 0},
      {640, 480, 0, 480, 0, 0, 0},          {-640, 480, 80, 60, 0, 0, 0},
      {30000, 30000, 100, 143166, 1, 1, 0},  // the cross product needs more than 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.imageWidth << " to " << c.width << " x " << c.height);
    // 640 x 480 into 100 x 100 shrinks by 6.4 and 4.8; the smaller ratio gives 4.
    EXPECT_EQ(getSampleSize(c.imageWidth, c.imageHeight, c.width, c.height), c.upToEight);
    EXPECT_EQ(getSampleSize2(c.imageWidth, c.imageHeight, c.width, c.height), c.upToSixteen);
    EXPECT_EQ(checkOneToOne(c.imageWidth, c.imageHeight, c.width, c.height), c.exact);
  }
}

TEST(IntegerHelpers, SurviveZeroAndTheMostNegativeValue) {
  EXPECT_EQ(GCD(100, 150), 50);
  EXPECT_EQ(GCD(7, 0), 7);
  // INT32_MIN / -1 overflows, so a plain remainder here is undefined.
  EXPECT_EQ(GCD(INT32_MIN, -1), -1);
  EXPECT_EQ(LCM(100, 150), 300);
  EXPECT_EQ(LCM(0, 0), 0);
  EXPECT_EQ(LCM(65536, 65536), 0);
  EXPECT_EQ(round_up_pow2(17, 16), 32U);
  EXPECT_EQ(round_up_pow2(32, 16), 32U);
}

}  // namespace
