// The one-dimensional functions against their known points, and tables against their functions.
#include <gtest/gtest.h>

#include <cmath>

#include "dng/pipeline/color/gamma.h"
#include "dng/pipeline/color/tone_curves.h"
#include "support/dng_errors.h"

namespace nalvo::dng {
namespace {

TEST(Curves, PassThroughTheirKnownPoints) {
  const NalvoDng1dFunction& tone = NalvoDngToneCurveArc3Default::GET();
  const NalvoDng1dInverse untone(tone);
  // The argument is in stops: -1 halves dark values, so 0.25 becomes 0.125. White stays at 1,
  // which plain halving would not do.
  const NalvoDngFunctionExposureTone oneStopDown(-1);
  // White is 0.5 and black 0.1, a slope of 1 / 0.4 = 2.5, so 0.3 gives 0.2 * 2.5 = 0.5. Around
  // black a parabola starts at 0.075 and gives 25 * 0.025 * 0.025 = 0.015625 at 0.1. Values above
  // white stay at 1.
  const NalvoDngFunctionExposureRamp ramp(0.5, 0.1, 0.1);
  struct Point {
    const NalvoDng1dFunction& function;
    double x;
    double y;
  };
  // The small gamma inputs probe the toe of each curve. At half of 0.00348 the 2.2 curve gives
  // 0.0477, where a pure power would give 0.0557.
  const Point points[] = {
      {NalvoDngFunctionGammaEncode_sRGB::GET(), 0.0031308, 0.0404499},
      {NalvoDngFunctionGammaEncode_sRGB::GET(), 0.21404114, 0.5},
      {NalvoDngFunctionGammaEncode_1_8::GET(), 0.0008211879055, 0.01931085},
      {NalvoDngFunctionGammaEncode_2_2::GET(), 0.0034800731177 / 2, 0.04773628},
      {tone, 1 / 1024.0, 0.00078},
      {tone, 3 / 1024.0, 0.00242},
      {tone, 0.0625, 0.10433},
      {tone, 0.5, 0.80486},
      {tone, 0.9375, 0.99009},
      {tone, 1, 1},
      {untone, 0.0625, 0.04292},
      {untone, 0.5, 0.23787},
      {untone, 0.9375, 0.74360},
      {untone, 1, 1},
      {oneStopDown, 0.25, 0.125},
      {oneStopDown, 1, 1},
      {ramp, 0.075, 0},
      {ramp, 0.1, 0.015625},
      {ramp, 0.3, 0.5},
      {ramp, 0.9, 1},
  };
  for (const Point& point : points) {
    EXPECT_NEAR(point.function.evaluate(point.x), point.y, 1e-6) << point.x;
  }
}

TEST(Curves, RiseAndAreUndoneByTheirInverses) {
  const NalvoDngFunctionExposureTone darkening(-1);
  // Undoing a concatenation means inverting its two parts in the opposite order, which the single
  // curves cannot show.
  const NalvoDng1dConcatenate both(darkening, NalvoDngToneCurveArc3Default::GET());
  for (const NalvoDng1dFunction* function : std::initializer_list<const NalvoDng1dFunction*>{
           &NalvoDngFunctionGammaEncode_sRGB::GET(), &NalvoDngFunctionGammaEncode_1_8::GET(),
           &NalvoDngFunctionGammaEncode_2_2::GET(), &NalvoDngToneCurveArc3Default::GET(), &both}) {
    for (int i = 1; i <= 2048; ++i) {
      const double x = i / 2048.0;
      // The rise has to be strict: two equal neighbours would leave evaluateInverse() without a
      // unique answer.
      ASSERT_GT(function->evaluate(x), function->evaluate(x - 1 / 2048.0));
      ASSERT_NEAR(function->evaluateInverse(function->evaluate(x)), x, 1e-4);
    }
  }
}

TEST(Table, StandsInForItsFunctionInsideItsRange) {
  const NalvoDng1dFunction& gamma = NalvoDngFunctionGammaEncode_sRGB::GET();
  for (const bool subSample : {false, true}) {
    NalvoDng1dTable table;
    table.initialize(gamma, subSample);
    std::vector<uint16_t> expanded(65536);
    table.expand16(expanded.data());
    // One 16-bit step is about 1.5e-5, so the full table may be off by two steps. The subsampled
    // one fills gaps by interpolation and gets more room.
    const double tolerance = subSample ? 1e-4 : 3e-5;
    // 65535 is 15 * 4369, so the loop ends exactly on the last entry and both ends of the table
    // are checked.
    for (int i = 0; i <= 65535; i += 15) {
      ASSERT_NEAR(table.interpolate(i / 65535.0F), gamma.evaluate(i / 65535.0), tolerance);
      ASSERT_NEAR(expanded[i] / 65535.0, gamma.evaluate(i / 65535.0), tolerance);
    }
    // A tiny overshoot below 0 is extrapolated to a negative value and not clamped. Ten times
    // further out it is an error, and so is NaN, which slips through range checks written as
    // simple comparisons.
    EXPECT_LT(table.interpolate(-0.0001F), 0);
    for (const float outside : {-0.001F, 1.0003F, 1e30F, NAN}) {
      EXPECT_EQ(test::errorOf([&] { table.interpolate(outside); }), DngErrorCode::Unknown);
    }
  }
}

}  // namespace
}  // namespace nalvo::dng
