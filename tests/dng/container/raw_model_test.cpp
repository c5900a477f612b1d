// How the raw model normalises what the tags say.
#include "dng/container/raw_model.h"

#include "dng/container/parsed.h"

namespace nalvo::dng {
namespace {

using namespace test;

// Checks how the raw model scales, rounds and completes what a file's tags say. The tags go into a
// small raw file, whose shared tags and main directory fill the model. takeTags() must run first,
// since the default sizes are derived from what it stored.
RawModel modelWith(const std::map<Tag, TagValue>& tags) {
  Container container = parsed(dngWith(tags));
  RawModel model;
  model.takeTags(container.shared, *container.mainIfd());
  model.setDefaultOriginalSizes();
  model.takeWhiteBalance(container.shared);
  return model;
}

TEST(RawModel, NormalisesAndRounds) {
  const RawModel model =
      modelWith({{Tag::AnalogBalance, doubles({2, 4, 3})},
                 {Tag::AsShotNeutral, doubles({1, 3, 1.5})},
                 {Tag::CameraCalibration1, doubles({1.00006, 0, 0, 0, 1, 0, 0, 0, 1})},
                 {Tag::BaselineExposure, srationals({-1, 3})},
                 {Tag::ShadowScale, rationals({3, 2})}});
  // The balance is scaled so that 2 becomes 1 and 3 becomes 1.5; an index past the three colours
  // gives 1.
  EXPECT_DOUBLE_EQ(model.getAnalogBalance(2), 1.5);
  EXPECT_EQ(model.getAnalogBalance(3), 1.0);
  // The neutral is divided by its largest value, 3, and kept to six decimals.
  EXPECT_DOUBLE_EQ(model.cameraNeutral[0], 0.333333);
  EXPECT_EQ(model.getCameraNeutralR(2), (NalvoDngUrational{500000, 1000000}));
  // Calibrations keep four decimals, and the exposure becomes hundredths. A shadow scale above 1
  // is refused.
  EXPECT_DOUBLE_EQ(model.cameraCalibration1[0][0], 1.0001);
  EXPECT_EQ(model.baselineExposure, (NalvoDngSrational{-33, 100}));
  EXPECT_FALSE(model.shadowScale.isValid());
}

TEST(RawModel, TheWhitePointStandsInForAMissingNeutral) {
  const TagValue white = doubles({0.3000004, 0.31});
  EXPECT_FALSE(modelWith({{Tag::AsShotWhiteXy, white}}).getCameraWhiteXY().isValid());
  // A neutral of two values does not fit three colours, so the white point is used, rounded to six
  // decimals.
  EXPECT_EQ(modelWith({{Tag::AsShotWhiteXy, white}, {Tag::AsShotNeutral, doubles({1, 1})}})
                .getCameraWhiteXY(),
            (NalvoDngXYCoord{0.3, 0.31}));

  const RawModel outputReferred = modelWith({{Tag::ColorimetricReference, shorts({1})}});
  EXPECT_TRUE(outputReferred.cameraNeutral.isEmpty());
  EXPECT_EQ(outputReferred.getCameraWhiteXY(), kPcsWhite);
}

TEST(RawModel, OriginalSizesAreGivenOrDerived) {
  // The scale is given horizontally first: 10 * 2 wide and 8 * 3 high. A scale of zero leaves the
  // size unset.
  EXPECT_EQ(modelWith({{Tag::DefaultScale, longs({2, 3})}}).originalDefaultFinalSize,
            (FinalSize{.v = 24, .h = 20}));
  EXPECT_EQ(modelWith({{Tag::DefaultScale, longs({0, 1})}}).originalDefaultFinalSize, FinalSize{});

  // The one size given also supplies the two that are missing.
  const RawModel reduced = modelWith({{Tag::OriginalDefaultFinalSize, longs({4000, 3000})}});
  EXPECT_EQ(reduced.originalBestQualityFinalSize, (FinalSize{.v = 3000, .h = 4000}));
  EXPECT_EQ(reduced.originalDefaultCropSize, (UrationalPair{{4000, 1}, {3000, 1}}));
}

}  // namespace
}  // namespace nalvo::dng
