// Temperatures against the black body, and white balance by what it does to a gray.
#include "dng/pipeline/color/white_balance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dng/pipeline/color/chromaticity.h"
#include "support/dng_errors.h"

namespace nalvo::dng {
namespace {

using test::errorOf;

// Krystek's approximation of the black body's locus, good from 1,000 K to 15,000 K.
NalvoDngXYCoord blackBody(double t) {
  // The two fractions give the CIE 1960 coordinates u and v, which the last line converts to x and
  // y.
  const double u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) /
                   (1 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
  const double v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) /
                   (1 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
  return {3 * u / (2 * u - 8 * v + 4), 2 * v / (2 * u - 8 * v + 4)};
}

TEST(Temperature, FindsTheBlackBodyAndTheStandardWhites) {
  NalvoDngTemperature light;
  // Steps in reciprocal temperature spread the samples evenly over the blend scale. From 72 to 597
  // mireds they cover about 13,900 K down to 1,675 K, inside the formula's range.
  for (double mireds = 72; mireds < 600; mireds += 5) {
    light.set_xy_coord(blackBody(1e6 / mireds));
    EXPECT_NEAR(light.temperature * mireds / 1e6, 1, 0.01) << mireds;
    EXPECT_NEAR(light.tint, 0, 1) << mireds;
  }
  // This is D65. Daylight lies beside the black body's locus, so its tint is clearly not 0, and
  // both numbers are needed to get the same x and y back.
  light.set_xy_coord({0.3127, 0.3290});
  EXPECT_NEAR(light.temperature, 6504, 1);
  EXPECT_NEAR(light.tint, 9.8, 0.1);
  EXPECT_NEAR(light.get_xy_coord().x, 0.3127, 1e-5);
  EXPECT_NEAR(light.get_xy_coord().y, 0.3290, 1e-5);
}

TEST(Chromaticity, AdaptsD65ToD50AsPublished) {
  const NalvoDngMatrix3x3 published(1.0478, 0.0229, -0.0501, 0.0295, 0.9905, -0.0170, -0.0092,
                                    0.0150, 0.7521);
  EXPECT_TRUE(MapWhiteMatrix({0.3127, 0.3290}, PCStoXY()).isAlmostEqual(published, 3e-4));
  // 0.7 + 0.5 is more than 1, which no real colour reaches. X must still be the ratio x / y = 1.4.
  EXPECT_NEAR(XYtoXYZ({0.7, 0.5})[0], 1.4, 1e-12);
}

const NalvoDngMatrix3x3 kDaylight(0.9, -0.2, -0.1, -0.5, 1.3, 0.2, -0.1, 0.2, 0.6);
const NalvoDngMatrix3x3 kTungsten(1.1, -0.4, 0.0, -0.4, 1.2, 0.3, 0.0, 0.1, 0.8);

NalvoDngCameraProfile twoIlluminants() {
  NalvoDngCameraProfile profile;
  // Illuminant 21 is D65 and 17 is standard light A, taken here as 6,500 K and 2,850 K.
  profile.first.illuminant = 21;
  profile.first.colorMatrix = kDaylight;
  profile.second.illuminant = 17;
  profile.second.colorMatrix = kTungsten;
  return profile;
}

RawModel cameraWith(uint32_t planes) {
  RawModel model;
  model.colorPlanes = planes;
  return model;
}

TEST(WhiteBalance, BlendsCalibrationsByReciprocalTemperature) {
  NalvoDngCameraProfile profile = twoIlluminants();
  RawModel model = cameraWith(3);
  const NalvoDngColorSpec spec(model, &profile);
  // Beyond either illuminant there is no extrapolation: the nearer matrix is used as it is, so
  // exact equality holds.
  EXPECT_EQ(spec.findXYZtoCamera(blackBody(9000)), kDaylight);
  EXPECT_EQ(spec.findXYZtoCamera(blackBody(2000)), kTungsten);
  // The temperature is the reciprocal of a mean with one part of 1 / 2850 and three of 1 / 6500,
  // about 4,924 K, so the weights must come out as 0.25 and 0.75.
  EXPECT_TRUE(spec.findXYZtoCamera(blackBody(4 / (1 / 2850.0 + 3 / 6500.0)))
                  .isAlmostEqual(0.25 * kTungsten + 0.75 * kDaylight, 1e-3));

  model.analogBalance = NalvoDngVector3(1, 2, 1);
  model.cameraCalibration1 = NalvoDngMatrix3x3(1, 1, 0.5);
  // The lambda holds references and builds a new spec on each call, so it sees later changes to
  // the profile. The white {0.3, 0.3} is bluer than D65, which leaves only the first calibration
  // in play.
  const auto daylight = [&] {
    return NalvoDngColorSpec(model, &profile).findXYZtoCamera({0.3, 0.3});
  };
  EXPECT_EQ(daylight(), NalvoDngMatrix3x3(1, 2, 0.5) * kDaylight);
  // The signature no longer matches the camera's, so the camera calibration and its 0.5 drop out
  // while the analog balance stays.
  profile.calibrationSignature = "another reference";
  EXPECT_EQ(daylight(), NalvoDngMatrix3x3(1, 2, 1) * kDaylight);
}

TEST(WhiteBalance, TheNeutralBecomesTheWhiteOfTheConnectionSpace) {
  std::vector<NalvoDngCameraProfile> profiles(4, twoIlluminants());
  // The rows add up to 0.96, 1 and 0.83, close to the D50 white, as a forward matrix has to send a
  // balanced neutral there.
  profiles[1].second.forwardMatrix =
      NalvoDngMatrix3x3(0.7, 0.2, 0.06, 0.3, 0.9, -0.2, 0, -0.2, 1.03);
  // The last two profiles have one illuminant and four camera colours. The second of them adds a 3
  // by 4 reduction matrix, written as its transpose, which merges the fourth colour into the
  // second.
  profiles[2] = {};
  profiles[2].setColorMatrix1(NalvoDngMatrix4x3(2, -1, 0, -1, 3, 0, 0, 0, 2, -1, 2, 1));
  profiles[3] = profiles[2];
  profiles[3].setReductionMatrix1(Transpose(NalvoDngMatrix4x3(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0)));
  for (const NalvoDngCameraProfile& profile : profiles) {
    NalvoDngColorSpec spec(cameraWith(profile.first.colorMatrix.rows()), &profile);
    const NalvoDngXYCoord light = blackBody(4000);
    spec.setWhiteXY(light);
    const NalvoDngVector neutral = spec.getCameraWhite();
    EXPECT_DOUBLE_EQ(neutral.getMaxEntry(), 1);
    EXPECT_LT(getDistance(spec.getCameraToPCS() * neutral, PCStoXYZ()), 1e-9);
    // The calibration itself depends on the white, so finding the white from a neutral has to
    // agree with the matrix that this white selects. The result must lead back to the light that
    // was set.
    EXPECT_NEAR(spec.doNeutralToXY(neutral).x, light.x, 1e-6);
    EXPECT_NEAR(spec.doNeutralToXY(neutral).y, light.y, 1e-6);
  }
}

TEST(WhiteBalance, RefusesProfilesAndWhitesThatGiveNoColour) {
  std::vector<NalvoDngCameraProfile> invalid(4, twoIlluminants());
  // The four faults are a missing matrix, a singular one, a forward matrix whose white has X =
  // 0.95 where D50 has 0.9642, and a reduction from four colours on a camera with three.
  invalid[0].first.colorMatrix.clear();
  invalid[1].second.colorMatrix = NalvoDngMatrix3x3(1, 0, 1);
  invalid[2].first.forwardMatrix = NalvoDngMatrix3x3(0.95, 1.0, 0.825);
  invalid[3].first.reductionMatrix = NalvoDngMatrix(3, 4);
  for (const NalvoDngCameraProfile& profile : invalid) {
    EXPECT_EQ(errorOf([&] { NalvoDngColorSpec(cameraWith(3), &profile); }),
              DngErrorCode::BadFormat);
  }
  EXPECT_EQ(errorOf([] { NalvoDngColorSpec(cameraWith(3), nullptr); }), DngErrorCode::BadFormat);

  const NalvoDngCameraProfile profile = twoIlluminants();
  // The profile is valid here, so the constructor succeeds and the NaN is caught only when the
  // white is set.
  EXPECT_EQ(errorOf([&] {
              NalvoDngColorSpec(cameraWith(3), &profile).setWhiteXY({NAN, 0.3});
            }),
            DngErrorCode::MatrixMath);
}

}  // namespace
}  // namespace nalvo::dng
