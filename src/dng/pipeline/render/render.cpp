// Prepares the transforms and tables of a render, and takes each row through them.
#include "dng/pipeline/render/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "dng/base/area_kernels.h"
#include "dng/pipeline/color/color_space.h"
#include "dng/pipeline/color/tone_curves.h"
#include "dng/pipeline/color/white_balance.h"
#include "dng/pipeline/quadrants.h"
#include "dng/pipeline/render/render_rows.h"

namespace nalvo::dng {
namespace {

// Turns linear camera values into 8-bit sRGB. prepareRender checks the image and fills the
// matrices and tables; performRender then only reads them and keeps its working arrays on the
// stack, so areas can be rendered in any order or at once. Each piece of a row is loaded as
// floats, taken to linear ProPhoto RGB by toWorkingSpace, finished by develop and stored as bytes.
// Gray images skip the camera matrix and the hue/saturation map but share the rest.
constexpr uint32_t kRgbPlanes = 3;
// Rows pass the steps in pieces of this many pixels, which stay in the first-level cache.
constexpr uint32_t kPiecePixels = 256;

// For a file that says nothing of its white balance.
constexpr NalvoDngXYCoord kD55{0.3324, 0.3474};
// The share of white that is taken for flare and clipped to black.
constexpr double kShadows = 0.005;

// The camera's neutral wins over a recorded white point, and D55 is used when there is neither.
NalvoDngXYCoord whiteOf(const RawModel& model, const NalvoDngColorSpec& spec) {
  if (!model.cameraNeutral.isEmpty()) return spec.doNeutralToXY(model.cameraNeutral);
  return model.getCameraWhiteXY().isValid() ? model.getCameraWhiteXY() : kD55;
}

// Gives values from 0 to 1 for either pixel type: floats are clipped, integers scaled so that
// 65535 becomes 1. `pixels` is multiplied by the planes because samples are loaded one by one.
void loadCameraValues(const NalvoDngImage& stage3, int32_t row, int32_t col, uint32_t pixels,
                      float* values) {
  const uint32_t count = pixels * stage3.planes();
  if (stage3.pixelType() == PixelType::Float) {
    const auto* samples = stage3.at<float>(row, col);
    std::transform(samples, samples + count, values, clipToUnit<float>);
  } else {
    DoCopyArea16_R32(stage3.at<uint16_t>(row, col), values, {.cols = count}, {}, {}, UINT16_MAX);
  }
}

auto renderTask(const NalvoDngRender& render, const StageContext& context,
                const NalvoDngImage& stage3, NalvoDngImage& output) {
  // Capturing by reference works after the return because every parameter is itself a reference;
  // one taken by value would dangle.
  return [&](const NalvoDngRect& quadrant) {
    render.performRender(context, stage3, output, quadrant);
  };
}

}  // namespace

void NalvoDngRender::ColorTable::take(std::unique_ptr<NalvoDngHueSatMap> table, uint32_t encoding) {
  map = std::move(table);
  buildHueSatMapEncodingTable(encoding, encode, decode, false);
}

void NalvoDngRender::ColorTable::applyTo(float* rgb, uint32_t count) const {
  // Without a map the pixels stay as they are, so callers need not ask whether the profile has
  // one.
  if (map) doBaselineHueSatMap(rgb, rgb, count, *map, encode.get(), decode.get(), kRgbPlanes);
}

NalvoDngRender::NalvoDngRender(const RawModel& model, const NalvoDngCameraProfile* profile,
                               double totalBaselineExposure, double stage3Gain)
    : model_(model),
      profile_(profile),
      baselineExposure_(totalBaselineExposure),
      stage3Gain_(stage3Gain) {}

std::unique_ptr<NalvoDngImage> NalvoDngRender::doRender(const StageContext& context,
                                                        const NalvoDngImage& stage3) {
  prepareRender(stage3);
  auto output =
      std::make_unique<NalvoDngImage>(stage3.bounds(), kRgbPlanes, PixelType::Uint8, stage3.pool());
  runOnQuadrants(stage3.bounds(), renderTask(*this, context, stage3, *output));
  return output;
}

void NalvoDngRender::prepareRender(const NalvoDngImage& stage3) {
  // A gray model skips this, which is why its profile may be null: prepareColor reads the profile
  // unchecked.
  if (model_.colorPlanes > 1) prepareColor();
  const uint32_t planes = stage3.planes();
  // Two planes are refused, and so is a colour image whose planes differ in number from the
  // model's, for which the camera matrix would not fit.
  const bool isGrayOrColor = planes == 1 || (planes >= kRgbPlanes && planes == model_.colorPlanes);
  const PixelType type = stage3.pixelType();
  if (!isGrayOrColor || (type != PixelType::Uint16 && type != PixelType::Float)) {
    throwBadFormat("NalvoDngRender::prepareRender");
  }

  prepareTone();
  const NalvoDngColorSpace& finalSpace = NalvoDngSpace_sRGB::GET();
  // Products apply from right to left: ProPhoto to the connection space, then on to sRGB.
  rgbToFinal_ = finalSpace.matrixFromPCS() * NalvoDngSpace_ProPhoto::GET().matrixToPCS();
  finalEncoding_.initialize(finalSpace.getGammaFunction());
}

void NalvoDngRender::prepareColor() {
  NalvoDngColorSpec spec(model_, profile_);
  // The white has to be set first, since the camera white, the matrix and the hue/saturation map
  // below are all taken for it.
  spec.setWhiteXY(whiteOf(model_, spec));
  cameraWhite_ = spec.getCameraWhite();
  cameraToRgb_ = NalvoDngSpace_ProPhoto::GET().matrixFromPCS() * spec.getCameraToPCS();

  hueSatMap_.take(profile_->getHueSatMapForWhite(spec.getWhiteXY()), profile_->hueSatMapEncoding);
  if (profile_->lookTable.isUsable()) {
    lookTable_.take(std::make_unique<NalvoDngHueSatMap>(profile_->lookTable),
                    profile_->lookTableEncoding);
  }
}

// The ramp brightens by clipping; darkening is left to the tone curve, so that white stays white.
void NalvoDngRender::prepareTone() {
  constexpr double kHighestBlack = 0.99;
  // The gain is already in the samples, so its stops come off: a baseline of 1 with a gain of 2
  // leaves 0.
  const double exposure = baselineExposure_ - std::log2(stage3Gain_);
  // One stop up gives a white of 0.5, and whatever lies above that is clipped. For a negative
  // exposure white stays at 1.
  const double white = 1.0 / std::exp2(std::max(exposure, 0.0));
  // The cap keeps black below white, so the ramp always has a slope. At 8 stops white is about
  // 0.0039, and a black of 0.005 would lie above it; the cap makes it about 0.00387.
  const double black =
      std::min(kShadows * model_.shadowScale.getReal64() * stage3Gain_, kHighestBlack * white);
  exposureRamp_.initialize(NalvoDngFunctionExposureRamp(white, black, black));

  const NalvoDngFunctionExposureTone darkening(exposure);
  toneCurve_.initialize(NalvoDng1dConcatenate(darkening, NalvoDngToneCurveArc3Default::GET()));
}

void NalvoDngRender::performRender(const StageContext& context, const NalvoDngImage& stage3,
                                   NalvoDngImage& output, const NalvoDngRect& area) const {
  std::array<float, kPiecePixels * kMaxColorPlanes> camera;
  std::array<float, kPiecePixels * kRgbPlanes> rgb;
  // A cancel is noticed between rows, so a row that has begun is finished.
  for (int32_t row = area.top; row < area.bottom && !context.isCancelled(); ++row) {
    for (int32_t col = area.left; col < area.right;) {
      // The last piece of a row may be shorter: 600 pixels go as 256, 256 and 88.
      const uint32_t count = std::min<uint32_t>(kPiecePixels, area.right - col);
      loadCameraValues(stage3, row, col, count, camera.data());
      toWorkingSpace(camera.data(), stage3.planes(), rgb.data(), count);
      develop(rgb.data(), count);
      DoCopyAreaR32_8(rgb.data(), output.at<uint8_t>(row, col), {.cols = count * kRgbPlanes}, {},
                      {}, UINT8_MAX);
      col += static_cast<int32_t>(count);
    }
  }
}

void NalvoDngRender::toWorkingSpace(const float* camera, uint32_t planes, float* rgb,
                                    uint32_t count) const {
  if (planes == 1) {
    // The gray value is repeated in all three channels, so that develop needs no path of its own
    // for gray.
    for (uint32_t i = 0; i < count; ++i) std::fill_n(rgb + i * kRgbPlanes, kRgbPlanes, camera[i]);
    return;
  }
  const auto convert = planes == kRgbPlanes ? DoBaselineABCtoRGB : DoBaselineABCDtoRGB;
  // Camera values are clipped at the camera's white here, so that blown highlights come out
  // neutral instead of tinted.
  convert(camera, rgb, count, cameraWhite_, cameraToRgb_);
  hueSatMap_.applyTo(rgb, count);
}

// Works in place, and the order matters. Exposure, look table and tone curve expect ProPhoto
// values, and the matrix to sRGB needs linear ones, so the gamma encoding comes last. The 1D
// tables count single channels, hence the factor of 3, while the other steps count pixels.
void NalvoDngRender::develop(float* rgb, uint32_t count) const {
  DoBaseline1DTable(rgb, rgb, count * kRgbPlanes, exposureRamp_);
  lookTable_.applyTo(rgb, count);
  DoBaselineRGBTone(rgb, rgb, count, toneCurve_);
  DoBaselineRGBtoRGB(rgb, rgb, count, rgbToFinal_);
  DoBaseline1DTable(rgb, rgb, count * kRgbPlanes, finalEncoding_);
}

}  // namespace nalvo::dng
