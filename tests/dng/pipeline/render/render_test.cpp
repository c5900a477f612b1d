// The renderer against a model that takes one pixel at a time, in doubles and without tables.
#include "dng/pipeline/render/render.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dng/pipeline/color/color_space.h"
#include "dng/pipeline/color/tone_curves.h"
#include "dng/pipeline/color/white_balance.h"
#include "dng/pipeline/render/render_rows.h"
#include "support/dng_errors.h"
#include "support/dng_images.h"
#include "support/simd_targets.h"

namespace nalvo::dng {
namespace {

using namespace test;

// Renders noise images and compares them with modelPixel(), which repeats the colour steps for a
// single pixel in doubles. Camera holds the raw model, profile and exposure that both sides read,
// and builds a new renderer for each call, so a test can change them up to the moment it renders.
// Tests that depend on vector code repeat their checks for each SIMD target. The last test calls
// the row functions directly.
struct Camera {
  explicit Camera(uint32_t planes) {
    model.colorPlanes = planes;
    model.shadowScale = {1, 1};
    model.cameraWhite = {0.38, 0.37};
    const NalvoDngMatrix3x3 three(0.9, -0.2, -0.1, -0.5, 1.3, 0.2, -0.1, 0.2, 0.6);
    const NalvoDngMatrix4x3 four(2, -1, 0, -1, 3, 0, 0, 0, 2, -1, 2, 1);
    profile.setColorMatrix1(planes == 4 ? NalvoDngMatrix(four) : NalvoDngMatrix(three));
  }

  NalvoDngImage render(const NalvoDngImage& stage3) const {
    return std::move(*NalvoDngRender(model, &profile, exposure).doRender({}, stage3));
  }

  RawModel model;
  NalvoDngCameraProfile profile;
  double exposure = 0;
};

NalvoDngVector clipped(NalvoDngVector values) {
  for (double& value : values) value = std::clamp(value, 0.0, 1.0);
  return values;
}

NalvoDngVector modelPixel(const Camera& camera, NalvoDngVector values) {
  const NalvoDngColorSpace& working = NalvoDngSpace_ProPhoto::GET();
  // A single plane is copied to all three colours and skips the camera matrix and the white clip.
  NalvoDngVector rgb = NalvoDngVector3(values[0], values[0], values[0]);
  if (values.count() > 1) {
    NalvoDngColorSpec spec(camera.model, &camera.profile);
    spec.setWhiteXY(camera.model.cameraWhite);
    for (uint32_t i = 0; i < values.count(); ++i) {
      // Clipping each plane at the camera's white makes a fully saturated pixel equal to that
      // white, so it turns neutral instead of taking a colour cast.
      values[i] = std::min(values[i], spec.getCameraWhite()[i]);
    }
    rgb = clipped(working.matrixFromPCS() * (spec.getCameraToPCS() * values));
  }
  // An exposure of 1 lowers the ramp's white end to 0.5, so half of full scale becomes white. At
  // -1 the limit keeps it at 1, and darkening is left to the tone step below.
  const NalvoDngFunctionExposureRamp ramp(std::min(1.0, std::exp2(-camera.exposure)), 0.005, 0.005);
  for (double& value : rgb) value = ramp.evaluate(value);

  const auto tone = [&](double value) {
    const NalvoDngFunctionExposureTone darkening(camera.exposure);
    return NalvoDngToneCurveArc3Default::GET().evaluate(darkening.evaluate(value));
  };
  const double low = rgb.getMinEntry();
  const double high = rgb.getMaxEntry();
  for (double& value : rgb) {
    // Only the lowest and highest values go through the curve; the one between keeps its relative
    // place. With 0.2, 0.3 and 0.6, the middle value lands a quarter of the way from tone(0.2) to
    // tone(0.6). Equal values would divide by zero, hence the check.
    value = std::lerp(tone(low), tone(high), high > low ? (value - low) / (high - low) : 0.0);
  }
  // Colours outside sRGB leave the matrix below 0 or above 1, so they are clipped before the gamma
  // curve.
  rgb = clipped(NalvoDngSpace_sRGB::GET().matrixFromPCS() * (working.matrixToPCS() * rgb));
  for (double& value : rgb) value = NalvoDngSpace_sRGB::GET().getGammaFunction().evaluate(value);
  return 255.0 * rgb;
}

// The planes share one brightness and differ by a factor of their own. Rounding down to whole
// numbers lets the 16-bit image and its float twin hold the same scene.
double sceneAt(int row, int col, uint32_t plane) {
  return std::floor(65535 * noiseAt(row, col) * (0.5 + noiseAt(row, col, plane + 1) / 2));
}

TEST(Render, FollowsTheModelForEveryPlaneCountAndType) {
  for (const auto& [planes, exposure] : {std::pair{3U, 0.0}, {3, 1.0}, {4, -1.0}, {1, 0.5}}) {
    Camera camera(planes);
    camera.exposure = exposure;
    // Wide enough for several pieces in each quadrant.
    const NalvoDngImage stage3 = imageOf(3, 531, planes, PixelType::Uint16, sceneAt);
    const NalvoDngImage twin = imageOf(3, 531, planes, PixelType::Float, [](int y, int x, int p) {
      return sceneAt(y, x, p) / 65535;
    });
    // The model stays unrounded. The tolerance of 0.6 leaves half a step for rounding to 8 bits
    // and 0.1 for the renderer's own tables and float arithmetic.
    const NalvoDngImage model = imageOf(3, 531, 3, PixelType::Float, [&](int y, int x, int plane) {
      NalvoDngVector values(camera.model.colorPlanes);
      for (uint32_t i = 0; i < values.count(); ++i) values[i] = sceneAt(y, x, i) / 65535;
      return modelPixel(camera, values)[plane];
    });
    forEachSimdTarget([&] {
      EXPECT_TRUE(imageMatches(camera.render(stage3), samplesOf(model), 0.6));
      EXPECT_TRUE(imageMatches(camera.render(twin), samplesOf(model), 0.6));
    });
  }
}

TEST(Render, AppliesBothColourTables) {
  const NalvoDngImage stage3 = imageOf(4, 9, 3, PixelType::Uint16, sceneAt);
  for (const bool asLookTable : {false, true}) {
    Camera camera(3);
    NalvoDngHueSatMap& map =
        asLookTable ? camera.profile.lookTable : camera.profile.first.hueSatDeltas;
    map.setDivisions(1, 2, 1);
    // The three values are hue shift, saturation scale and value scale. The divisions must be set
    // first, since they create the entry at saturation index 1.
    map.setDeltaKnownWriteable(0, 1, 0, {0, 0, 1});  // takes all colour away
    const NalvoDngImage result = camera.render(stage3);
    EXPECT_TRUE(
        imageMatches(result, [&](int y, int x, int) { return samplesOf(result)(y, x, 0); }));
  }
}

TEST(Render, ClipsWildFloatsAndRefusesPlanesThatAreNotTheColours) {
  Camera camera(3);
  // NaN and negative infinity must come out as 0, infinity and 7 as 255. The integer division col
  // % 4 / 2 gives exactly 0, 0, 1, 1.
  const NalvoDngImage wild = imageOf(1, 40, 3, PixelType::Float, [](int, int col, int) {
    return std::array<double, 4>{NAN, -INFINITY, INFINITY, 7}[col % 4];
  });
  EXPECT_TRUE(
      imageMatches(camera.render(wild), [](int, int col, int) { return col % 4 / 2 * 255; }));
  for (const uint32_t planes : {2, 4}) {
    EXPECT_EQ(errorOf([&] { camera.render(imageOf(2, 2, planes, PixelType::Uint16, sceneAt)); }),
              DngErrorCode::BadFormat);
  }
}

TEST(RenderRows, GrayTakesTheFirstRowAndAlphaFollowsTheColours) {
  forEachSimdTarget([] {
    // The first pixel gives 0.25 + 0.25 + 0.25 = 0.75. The second gives 0.5 + 1 + 0 = 1.5, which
    // is clipped to 1.
    const std::vector<float> rgb{0.5F, 0.25F, 1, 1, 1, 0};
    std::vector<float> gray(2);
    DoBaselineRGBtoGray(rgb.data(), gray.data(), 2,
                        Transpose(NalvoDngVector3(0.5, 1, 0.25).convertColumnMatrix()));
    EXPECT_EQ(gray, (std::vector{0.75F, 1.0F}));

    // A width of 75 is no multiple of 4, 8 or 16, so a vector loop of such a step leaves pixels
    // over at the row's end.
    const NalvoDngImage color = imageOf(3, 75, 3, PixelType::Uint8, noiseBelow(256));
    NalvoDngImage rgba(color.bounds(), 4, PixelType::Uint8);
    BgrToBgra(color.at<uint8_t>(0, 0), 75, 3, 75 * 3, rgba.at<uint8_t>(0, 0), 75 * 4, 255);
    EXPECT_TRUE(imageMatches(rgba, [&](int row, int col, uint32_t plane) {
      return plane == 3 ? 255 : samplesOf(color)(row, col, plane);
    }));
  });
}

}  // namespace
}  // namespace nalvo::dng
