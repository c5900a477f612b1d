// Filling the raw model from the tags, and its normalising setters.
#include "dng/container/raw_model.h"

#include "dng/container/ifd.h"
#include "dng/container/shared.h"

namespace nalvo::dng {
namespace {

// The model keeps each value to the precision at which a writer would store it.
constexpr uint32_t kHundredths = 100;
// Steps per unit for the calibration matrices: an entry of 0.12346 becomes 0.1235.
constexpr uint32_t kMatrixSteps = 10000;
constexpr uint32_t kMillionths = 1000000;

NalvoDngUrational toHundredths(NalvoDngUrational value) {
  return NalvoDngUrational::fromReal64(value.getReal64(), kHundredths);
}

double toMillionths(double value) {
  // Goes through a 32-bit integer, so it suits only values up to about 2147 either way. 0.3456789
  // becomes 345679 and then 0.345679.
  return roundToInt32(value * kMillionths) / static_cast<double>(kMillionths);
}

NalvoDngVector normalized(NalvoDngVector vector, double unit) {
  // Written as a negation so that a NaN unit is refused along with zero and negative ones. The
  // empty result is what clears the model's vector.
  if (vector.isEmpty() || !(unit > 0.0)) return {};
  vector.doScale(1.0 / unit);
  vector.doRound(kMillionths);
  return vector;
}

bool isSize(NalvoDngPoint size) { return size.v >= 1 && size.h >= 1; }

// Call only for a size that isSize accepts, since a negative side would turn into a huge unsigned
// one.
FinalSize toFinalSize(NalvoDngPoint size) {
  return {static_cast<uint32_t>(size.v), static_cast<uint32_t>(size.h)};
}

void takeIdentity(RawModel& model, const NalvoDngShared& shared) {
  model.uniqueCameraModel = shared.uniqueCameraModel;
  model.localizedCameraModel = shared.localizedCameraModel;
  model.originalRawFileName = shared.originalRawFileName;
  model.rawImageDigest = shared.rawImageDigest;
  model.newRawImageDigest = shared.newRawImageDigest;
  model.rawDataUniqueId = shared.rawDataUniqueId;
}

void takeNoiseAndTone(RawModel& model, const NalvoDngShared& shared) {
  model.baselineNoise = toHundredths(shared.baselineNoise);
  model.noiseReductionApplied = shared.noiseReductionApplied;
  model.noiseProfileScales = shared.noiseProfileScales;
  model.noiseProfileOffsets = shared.noiseProfileOffsets;
  model.baselineExposure.setReal64(shared.baselineExposure.getReal64(), kHundredths);
  model.baselineSharpness = toHundredths(shared.baselineSharpness);
  model.linearResponseLimit = toHundredths(shared.linearResponseLimit);
  // Goes through the setter, so a scale out of range leaves the model's earlier one in place.
  model.setShadowScale(shared.shadowScale);
}

void takeColor(RawModel& model, const NalvoDngShared& shared) {
  model.colorimetricReference = shared.colorimetricReference;
  // Has to be set before CheckColorImage below, and takeWhiteBalance relies on it later.
  model.colorPlanes = shared.cameraProfile.colorPlanes;
  model.setAnalogBalance(shared.analogBalance);
  model.setCameraCalibration1(shared.cameraCalibration1);
  model.setCameraCalibration2(shared.cameraCalibration2);
  // Tests the model's matrices after the setters have filled them. The signature is kept only if
  // at least one calibration exists.
  if (!model.cameraCalibration1.isEmpty() || !model.cameraCalibration2.isEmpty()) {
    model.cameraCalibrationSignature = shared.cameraCalibrationSignature;
  }
  if (CheckColorImage(model.colorPlanes)) model.asShotProfileName = shared.asShotProfileName;
}

void takeOriginalSizes(RawModel& model, const NalvoDngShared& shared) {
  if (isSize(shared.originalDefaultFinalSize)) {
    const FinalSize size = toFinalSize(shared.originalDefaultFinalSize);
    // The default final size first stands in for all three sizes; the two tests below then replace
    // the best-quality size and the crop where the file gives its own. A size of 4000 rows by 6000
    // columns gives a crop of h 6000/1 and v 4000/1.
    model.originalDefaultFinalSize = model.originalBestQualityFinalSize = size;
    model.originalDefaultCropSize = {{size.h, 1}, {size.v, 1}};
  }
  if (isSize(shared.originalBestQualityFinalSize)) {
    model.originalBestQualityFinalSize = toFinalSize(shared.originalBestQualityFinalSize);
  }
  const UrationalPair& crop = shared.originalDefaultCropSize;
  if (crop.h.getReal64() >= 1.0 && crop.v.getReal64() >= 1.0) model.originalDefaultCropSize = crop;
}

}  // namespace

// Call before takeWhiteBalance, which uses the colour planes and the reference set here, and
// before setDefaultOriginalSizes, which fills what is still unset.
void RawModel::takeTags(const NalvoDngShared& shared, const NalvoDngIFD& mainIfd) {
  defaultCropSize = mainIfd.defaultCropSize;
  defaultCropOrigin = mainIfd.defaultCropOrigin;
  defaultScale = mainIfd.defaultScale;
  takeIdentity(*this, shared);
  takeNoiseAndTone(*this, shared);
  takeColor(*this, shared);
  takeOriginalSizes(*this, shared);
}

void RawModel::takeWhiteBalance(const NalvoDngShared& shared) {
  if (!CheckColorImage(colorPlanes)) return;
  // With this reference the as-shot values are not consulted: the neutral is cleared and the white
  // is fixed.
  if (colorimetricReference == kIccProfilePcs) {
    cameraNeutral.clear();
    setCameraWhiteXY(kPcsWhite);
    return;
  }
  // A neutral counts only if it has one entry for each colour plane.
  if (shared.asShotNeutral.count() == colorPlanes) setCameraNeutral(shared.asShotNeutral);
  // Also reached when setCameraNeutral has cleared the vector because its largest entry was not
  // positive.
  if (cameraNeutral.isEmpty()) setCameraWhiteXY(shared.asShotWhiteXy);
}

void RawModel::setDefaultOriginalSizes() {
  // Pixels are squared up to the horizontal scale. Without one there is no size to derive.
  const double scaleH = defaultScale.h.getReal64();
  const auto finalSize = [&](double quality) -> FinalSize {
    if (scaleH == 0.0) return {};
    // The vertical scale relative to the horizontal one stretches the rows. A crop of 4000 rows by
    // 6000 columns with scales v 2 and h 1 gives 8000 square rows, and at quality 1 a final size
    // of 8000 by 6000.
    const double squareRows = defaultCropSize.v.getReal64() * defaultScale.v.getReal64() / scaleH;
    return {roundToUint32(scaleH * quality * squareRows),
            roundToUint32(scaleH * quality * defaultCropSize.h.getReal64())};
  };
  // A size of 0 by 0 means not given, so sizes that takeTags found are left alone.
  if (originalDefaultFinalSize == FinalSize{}) originalDefaultFinalSize = finalSize(1.0);
  if (originalBestQualityFinalSize == FinalSize{}) {
    originalBestQualityFinalSize = finalSize(bestQualityScale.getReal64());
  }
  if (!originalDefaultCropSize.h.isValid() || !originalDefaultCropSize.v.isValid()) {
    originalDefaultCropSize = defaultCropSize;
  }
}

void RawModel::setShadowScale(const NalvoDngUrational& scale) {
  if (scale.getReal64() > 0.0 && scale.getReal64() <= 1.0) shadowScale = scale;
}

void RawModel::setAnalogBalance(const NalvoDngVector& balance) {
  // Divides by the smallest entry: {0.5, 1, 0.8} becomes {1, 2, 1.6}.
  analogBalance = normalized(balance, balance.getMinEntry());
}

void RawModel::setCameraNeutral(const NalvoDngVector& neutral) {
  // Divides by the largest entry: {0.4, 0.8, 0.5} becomes {0.5, 1, 0.625}.
  cameraNeutral = normalized(neutral, neutral.getMaxEntry());
}

void RawModel::setCameraCalibration1(const NalvoDngMatrix& calibration) {
  cameraCalibration1 = calibration;
  cameraCalibration1.doRound(kMatrixSteps);
}

void RawModel::setCameraCalibration2(const NalvoDngMatrix& calibration) {
  cameraCalibration2 = calibration;
  cameraCalibration2.doRound(kMatrixSteps);
}

void RawModel::setCameraWhiteXY(const NalvoDngXYCoord& white) {
  // An invalid white resets the stored one to the default coordinate instead of keeping the
  // earlier value.
  cameraWhite = white.isValid() ? NalvoDngXYCoord{toMillionths(white.x), toMillionths(white.y)}
                                : NalvoDngXYCoord{};
}

double RawModel::getAnalogBalance(uint32_t plane) const {
  return plane < analogBalance.count() ? analogBalance[plane] : 1.0;
}

NalvoDngUrational RawModel::getCameraNeutralR(uint32_t plane) const {
  // A plane without an entry gives 0 here, unlike getAnalogBalance, which gives 1.
  const double entry = plane < cameraNeutral.count() ? cameraNeutral[plane] : 0.0;
  return NalvoDngUrational::fromReal64(entry, kMillionths);
}

void RawModel::getCameraWhiteXY(NalvoDngUrational& x, NalvoDngUrational& y) const {
  // setCameraWhiteXY has already rounded both coordinates to millionths, so the same denominator
  // serves here without further rounding.
  x.setReal64(cameraWhite.x, kMillionths);
  y.setReal64(cameraWhite.y, kMillionths);
}

}  // namespace nalvo::dng
