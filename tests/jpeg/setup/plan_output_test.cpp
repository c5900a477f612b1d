// The choice of output size, scale and windows.
#include "jpeg/setup/plan_output.h"

#include <gtest/gtest.h>

namespace nalvo::jpeg {

// Checks what planOutput decides for a request and a frame: the decoder's scale, the sizes before
// and after resampling, the source windows of a region and whether one pass is enough. Nothing is
// decoded, since frameOf and requestFor build both inputs by hand and the tests compare fields of
// the returned plan. PrintTo serves GoogleTest's messages, which find it by argument-dependent
// lookup, so it must stay outside the unnamed namespace.
void PrintTo(const Size& size, std::ostream* out) { *out << size.width << " x " << size.height; }

namespace {

// A shift and a numerator: 3 / 2^3. With the shift alone, Scale{3} is 1/8.
constexpr Scale kThreeEighths{3, 3};

Frame frameOf(uint32_t width, uint32_t height, FrameKind kind = FrameKind::Sequential,
              ColorSpace space = ColorSpace::YCbCr) {
  Frame frame;
  frame.kind = kind;
  frame.colorSpace = space;
  frame.width = width;
  frame.height = height;
  frame.componentCount = frame.firstScanComponents = space == ColorSpace::Cmyk ? 4 : 3;
  frame.maxH = frame.maxV = 2;
  return frame;
}

OutputRequest requestFor(Size target, Fit fit = Fit::Centered, Rotation rotation = Rotation::None) {
  OutputRequest request;
  request.target = target;
  request.fit = fit;
  request.rotation = rotation;
  return request;
}

TEST(PlanOutput, FitsThePictureAndTakesTheStrongestScaleThatSuffices) {
  // A target of 1001 x 750 needs a scale of 1/2, because 1/4 of 4000 x 3000 is only 1000 wide. For
  // 1000 x 700 the height decides: 700 * 4000 / 3000 = 933.3 is rounded up to 934, and Centered
  // keeps the plane at the target while Packed shrinks it to the picture. Only Stretch enlarges
  // the picture.
  const struct {
    OutputRequest request;
    Size output, scaled, placed, plane;
  } cases[] = {
      {requestFor({1000, 750}), {1000, 750}, {1000, 750}, {1000, 750}, {1000, 750}},
      {requestFor({1001, 750}), {1001, 750}, {2000, 1500}, {1001, 750}, {1001, 750}},
      {requestFor({1000, 700}), {934, 700}, {1000, 750}, {934, 700}, {1000, 700}},
      {requestFor({499, 374}), {499, 374}, {499, 374}, {499, 374}, {499, 374}},
      {requestFor({5000, 300}), {400, 300}, {500, 375}, {400, 300}, {5000, 300}},
      {requestFor({5000, 5000}), {4000, 3000}, {4000, 3000}, {4000, 3000}, {5000, 5000}},
      {requestFor({0, 0}), {4000, 3000}, {4000, 3000}, {4000, 3000}, {4000, 3000}},
      {requestFor({1000, 700}, Fit::Packed), {934, 700}, {1000, 750}, {934, 700}, {934, 700}},
      {requestFor({500, 100}, Fit::Crop), {500, 375}, {500, 375}, {500, 100}, {500, 100}},
      {requestFor({5000, 100}, Fit::Crop), {4000, 3000}, {4000, 3000}, {4000, 100}, {5000, 100}},
      {requestFor({5000, 100}, Fit::Stretch), {5000, 100}, {4000, 3000}, {5000, 100}, {5000, 100}},
      {requestFor({3000, 4000}, Fit::Centered, Rotation::By90),
       {4000, 3000},
       {4000, 3000},
       {4000, 3000},
       {3000, 4000}},
      {requestFor({900, 400}, Fit::Packed, Rotation::By270),
       {400, 300},
       {500, 375},
       {400, 300},
       {300, 400}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.request.target));
    const OutputPlan plan = planOutput(c.request, frameOf(4000, 3000));
    EXPECT_EQ(plan.output, c.output);
    EXPECT_EQ(plan.scaled, c.scaled);
    EXPECT_EQ(plan.placed, c.placed);
    EXPECT_EQ(plan.plane, c.plane);
    EXPECT_EQ(plan.oneToOne(), c.output == c.scaled);
  }
  // Crop cuts the surplus from both ends: (375 - 100) / 2 = 137.5 is rounded down to 137, and 137
  // + 100 = 237 is the exclusive end.
  EXPECT_EQ(planOutput(requestFor({500, 100}, Fit::Crop), frameOf(4000, 3000)).window,
            (Rect{0, 137, 500, 237}));
}

TEST(PlanOutput, ModesAndKindsOfImageMoveTheScale) {
  const Frame baseline = frameOf(4000, 3000);
  const Frame progressive = frameOf(4000, 3000, FrameKind::Progressive);
  const Frame cmyk = frameOf(4000, 3000, FrameKind::Sequential, ColorSpace::Cmyk);
  // At a width of 40 the baseline frame goes down to 1/64, while the progressive and CMYK frames
  // stop at 1/8. Coarser turns 1/2 into 3/8 and 1/4 into 1/8, but leaves the progressive frame at
  // 1/2.
  const struct {
    const Frame& frame;
    uint32_t width;
    DecMode mode;
    Scale scale;
    Resampling resampling;
  } cases[] = {
      {baseline, 2000, DecMode::Coarser, kThreeEighths, Resampling::Nearest},
      {baseline, 1000, DecMode::Coarser, {3}, Resampling::Nearest},
      {baseline, 4000, DecMode::ThreeEighths, kThreeEighths, Resampling::Nearest},
      {baseline, 4000, DecMode::OneEighth, {3}, Resampling::Nearest},
      {progressive, 2000, DecMode::Coarser, {1}, Resampling::None},
      {baseline, 1200, DecMode::CompareQuality, {1}, Resampling::Nearest},
      {baseline, 1160, DecMode::CompareQuality, {1}, Resampling::FourPoint},
      {baseline, 100, DecMode::Normal, {5}, Resampling::FourPoint},
      {baseline, 40, DecMode::Normal, {6}, Resampling::Nearest},
      {progressive, 40, DecMode::Normal, {3}, Resampling::Nearest},
      {cmyk, 40, DecMode::Normal, {3}, Resampling::FourPoint},
  };
  for (const auto& c : cases) {
    // The index tells the cases apart, because several share a width.
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    OutputRequest request = requestFor({c.width, c.width * 3 / 4});
    request.mode = c.mode;
    const OutputPlan plan = planOutput(request, c.frame);
    EXPECT_EQ(plan.scale, c.scale);
    EXPECT_EQ(plan.resampling, c.resampling);
  }
}

TEST(PlanOutput, AZeroTargetFollowsTheSampleSizeAndTheRotation) {
  OutputRequest request = requestFor({0, 0}, Fit::Centered, Rotation::By90);
  request.sampleSize = 4;
  // 402 / 4 = 100.5 is rounded up to 101 before By90 swaps the sides. For Nv12 the plane is
  // expected unswapped.
  EXPECT_EQ(planOutput(request, frameOf(402, 200)).plane, (Size{50, 101}));
  request.colorType = ColorType::Nv12;
  EXPECT_EQ(planOutput(request, frameOf(402, 200)).plane, (Size{101, 50}));
  EXPECT_EQ(planOutput(request, frameOf(1, 1)).plane, (Size{1, 1}));
}

TEST(PlanOutput, OnePassDependsOnScaleAlignmentAndScans) {
  const auto onePass = [](const Frame& frame, uint32_t divisor, bool bandByBand = false) {
    OutputRequest request = requestFor({frame.width / divisor, frame.height / divisor});
    request.bandByBand = bandByBand;
    return planOutput(request, frame).onePass;
  };
  Frame split = frameOf(640, 480);
  split.firstScanComponents = 1;
  EXPECT_FALSE(onePass(frameOf(640, 480), 1));
  EXPECT_TRUE(onePass(frameOf(640, 480), 2));
  EXPECT_FALSE(onePass(frameOf(640, 480), 2, true));
  EXPECT_FALSE(onePass(split, 2));
  // With MCUs of 16 lines, 480 lines are 30 whole rows and 488 end in half a row. Only the latter
  // is expected to take one pass here, and likewise for the progressive frame at 1/2.
  EXPECT_FALSE(onePass(frameOf(640, 480), 8));
  EXPECT_TRUE(onePass(frameOf(640, 488), 8));
  EXPECT_FALSE(onePass(frameOf(640, 480, FrameKind::Progressive), 2));
  EXPECT_TRUE(onePass(frameOf(640, 488, FrameKind::Progressive), 2));
}

TEST(PlanOutput, ARegionIsCutToThePictureAndTracedBackToTheImage) {
  OutputRequest request = requestFor({250, 187});
  request.fromRegionMap = true;
  request.region = {1, 100, 50, UINT32_MAX, 10};
  OutputPlan plan = planOutput(request, frameOf(4000, 2992));
  // 1/16 would give 250 x 187 exactly, yet a plan from a region map is expected to stop at 1/8,
  // which is 500 x 374.
  EXPECT_EQ(plan.scale, Scale{3});
  EXPECT_EQ(plan.area, (Rect{100, 50, 250, 60}));
  // Each output pixel steps over two samples, so the last column, 249, reads sample 498 and the
  // exclusive end is 499 rather than 500. Eight times these edges give the image window.
  EXPECT_EQ(plan.window, (Rect{200, 100, 499, 119}));
  EXPECT_EQ(plan.imageWindow, (Rect{1600, 800, 3992, 952}));

  request.region.height = UINT32_MAX;
  EXPECT_FALSE(planAddressing(request, planOutput(request, frameOf(4000, 2992))));
  // 250 is the first column past the right edge, so nothing of the region is left.
  request.region.x = 250;
  EXPECT_TRUE(planOutput(request, frameOf(4000, 2992)).area.empty());
}

TEST(PlanOutput, TheLargestSidesDoNotOverflow) {
  OutputRequest request = requestFor({200'000, 3}, Fit::Stretch);
  request.region = {1, 199'999, 2, 1, 1};
  // 199'999 * 30'000 exceeds 32 bits; divided by 200'000 it gives column 29'999. Row 2 of 3 covers
  // source rows 20'000 to 30'000, and the window reaches 2'500 to either side of their middle.
  EXPECT_EQ(planOutput(request, frameOf(30'000, 30'000)).window,
            (Rect{29'999, 22'500, 30'000, 27'501}));
}

}  // namespace
}  // namespace nalvo::jpeg
