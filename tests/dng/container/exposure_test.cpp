// Snapping and encoding of exposure times and f-numbers.
#include "dng/container/exposure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nalvo::dng {
namespace {

using Case = std::pair<double, NalvoDngUrational>;

// Checks how times and f-numbers given as reals become the rounded fractions of a camera's
// settings. The direct setters also derive the APEX value, while the APEX setters leave fields
// alone that are already set.
TEST(Exposure, TimesSnapToTheDial) {
  // 1/128 snaps to 1/125, and 0.03, about 1/33, to 1/35. Times out of range, zero and NaN give
  // 0/0.
  const Case cases[] = {
      {1.0 / 125, {1, 125}}, {1.0 / 128, {1, 125}},   {1.0 / 32, {1, 30}}, {0.03, {1, 35}},
      {0.3, {3, 10}},        {0.34, {1, 3}},          {20.3, {20, 1}},     {1.13, {11, 10}},
      {123.4, {123, 1}},     {1.0 / 1123, {1, 1100}}, {40000, {0, 0}},     {1e-6, {0, 0}},
      {0, {0, 0}},           {NAN, {0, 0}},
  };
  for (const auto& [seconds, encoded] : cases) {
    Exposure exposure;
    exposure.setExposureTime(seconds, true);
    EXPECT_EQ(exposure.exposureTime, encoded) << seconds;
    EXPECT_EQ(exposure.shutterSpeedValue.isValid(), encoded.isValid());
    if (encoded.isValid()) {
      // The APEX value must follow the snapped time: for 1/128 it encodes 1/125.
      EXPECT_NEAR(std::exp2(-exposure.shutterSpeedValue.getReal64()) / encoded.getReal64(), 1,
                  1e-6);
    }
  }
}

TEST(Exposure, FNumbersKeepFewDigits) {
  const Case cases[] = {{2.8, {28, 10}}, {0.95, {95, 100}}, {16.2, {16, 1}}, {4, {4, 1}}, {0, {}}};
  for (const auto& [value, encoded] : cases) {
    Exposure exposure;
    exposure.setFNumber(value);
    EXPECT_EQ(exposure.fNumber, encoded) << value;
    // Below f/1 the APEX value would be negative.
    EXPECT_EQ(exposure.apertureValue.isValid(), value >= 1);
  }
}

TEST(Exposure, ApexValuesOnlyFillGaps) {
  Exposure exposure;
  exposure.setShutterSpeedValue(7);
  exposure.setApertureValue(3);
  exposure.setShutterSpeedValue(1);
  exposure.setApertureValue(8);
  EXPECT_EQ(exposure.exposureTime, (NalvoDngUrational{1, 125}));
  EXPECT_EQ(exposure.fNumber, (NalvoDngUrational{28, 10}));
  // Recomputed from the snapped number: 2 * log2(2.8), not the 3 passed in.
  EXPECT_EQ(exposure.apertureValue, (NalvoDngUrational{2970854, 1000000}));
}

}  // namespace
}  // namespace nalvo::dng
