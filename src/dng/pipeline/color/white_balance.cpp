// Blends a profile's two calibrations by temperature, and balances for a white.
#include "dng/pipeline/color/white_balance.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dng/base/errors.h"
#include "dng/pipeline/color/chromaticity.h"

namespace nalvo::dng {
namespace {

// Where only one of the two matrices exists, it serves for every temperature.
NalvoDngMatrix blend(const NalvoDngMatrix& lower, const NalvoDngMatrix& upper, double weight) {
  // Two empty matrices give an empty result, which is how `setWhiteXY` learns that the profile has
  // no forward matrix.
  if (lower.isEmpty()) return upper;
  if (upper.isEmpty() || weight >= 1.0) return lower;
  // A weight at or beyond either end returns that matrix as it is, so temperatures outside the two
  // illuminants are not extrapolated.
  return weight <= 0.0 ? upper : weight * lower + (1.0 - weight) * upper;
}

void requireFinite(bool isFinite) {
  if (!isFinite) Throw_dng_error(DngErrorCode::MatrixMath);
}

}  // namespace

NalvoDngColorSpec::NalvoDngColorSpec(const RawModel& model, const NalvoDngCameraProfile* profile)
    : channels_(model.colorPlanes) {
  // A single plane needs no profile, which may then be null. The anchors stay empty, and the
  // methods that would need them return early for one channel.
  if (channels_ < 2) return;
  if (profile == nullptr || !profile->isValid(channels_)) throwBadFormat("NalvoDngColorSpec");

  analogBalance_.setIdentity(channels_);
  for (uint32_t i = 0; i < channels_; ++i) analogBalance_[i][i] = model.getAnalogBalance(i);

  // A camera's calibration only fits profiles that were made against the same reference.
  const bool isCalibrated = model.cameraCalibrationSignature == profile->calibrationSignature;
  const NalvoDngMatrix none;
  // Both ends start out as the first calibration, so without a usable second one every blend is
  // between equal matrices.
  lower_ = upper_ = makeAnchor(profile->first, isCalibrated ? model.cameraCalibration1 : none);

  const double kelvin2 =
      NalvoDngCameraProfile::convertIlluminantToTemperature(profile->second.illuminant);
  // Two equal temperatures would leave no range to interpolate over, and an unknown one has no
  // place in it.
  if (profile->hasColorMatrix2() && lower_.kelvin > 0.0 && kelvin2 > 0.0 &&
      lower_.kelvin != kelvin2) {
    upper_ = makeAnchor(profile->second, isCalibrated ? model.cameraCalibration2 : none);
    // A profile may list its illuminants in either order, while the blend weight is the share of
    // the lower temperature.
    if (lower_.kelvin > upper_.kelvin) std::swap(lower_, upper_);
  }
}

NalvoDngColorSpec::Anchor NalvoDngColorSpec::makeAnchor(const IlluminantCalibration& measured,
                                                        const NalvoDngMatrix& calibration) const {
  Anchor anchor;
  anchor.kelvin = NalvoDngCameraProfile::convertIlluminantToTemperature(measured.illuminant);
  anchor.calibration = calibration;
  // A calibration that is absent, withheld or of the wrong shape counts as no deviation from the
  // reference camera.
  if (!calibration.hasShape(channels_, channels_)) anchor.calibration.setIdentity(channels_);
  // Applied from right to left: XYZ to the reference camera, then to this camera, then through its
  // analog gains.
  anchor.color = analogBalance_ * anchor.calibration * measured.colorMatrix;
  anchor.forward = measured.forwardMatrix;
  NalvoDngCameraProfile::normalizeForwardMatrix(anchor.forward);
  anchor.reduction = measured.reductionMatrix;
  return anchor;
}

NalvoDngMatrix NalvoDngColorSpec::findXYZtoCamera(const NalvoDngXYCoord& white,
                                                  NalvoDngMatrix* forward,
                                                  NalvoDngMatrix* reduction,
                                                  NalvoDngMatrix* calibration) const {
  const double weight = weightOfLowerTemperature(white, lower_.kelvin, upper_.kelvin);
  if (forward != nullptr) *forward = blend(lower_.forward, upper_.forward, weight);
  if (reduction != nullptr) *reduction = blend(lower_.reduction, upper_.reduction, weight);
  if (calibration != nullptr) *calibration = blend(lower_.calibration, upper_.calibration, weight);
  return blend(lower_.color, upper_.color, weight);
}

// The matrix depends on the white and the white on the matrix, so the two are iterated.
NalvoDngXYCoord NalvoDngColorSpec::doNeutralToXY(const NalvoDngVector& neutral) const {
  constexpr int kMaxPasses = 30;
  constexpr double kSettled = 1e-7;
  NalvoDngXYCoord last = PCStoXY();
  if (channels_ == 1) return last;
  // Has no condition of its own: it ends by settling or at the pass limit.
  for (int pass = 1;; ++pass) {
    const NalvoDngXYCoord next = XYZtoXY(NalvoDngVector3(Invert(findXYZtoCamera(last)) * neutral));
    if (std::abs(next.x - last.x) + std::abs(next.y - last.y) < kSettled) return next;
    // What has not settled by now swings between two whites.
    if (pass == kMaxPasses) return {(last.x + next.x) / 2, (last.y + next.y) / 2};
    last = next;
  }
}

void NalvoDngColorSpec::setWhiteXY(const NalvoDngXYCoord& white) {
  constexpr double kWeakestChannel = 0.001;
  whiteXY_ = white;
  // With one plane there is no colour to balance: the camera white is 1, and a gray value simply
  // scales the connection space's white.
  if (channels_ == 1) {
    cameraWhite_.setIdentity(1);
    cameraToPcs_ = PCStoXYZ().convertColumnMatrix();
    return;
  }

  NalvoDngMatrix forward;
  NalvoDngMatrix reduction;
  NalvoDngMatrix calibration;
  const NalvoDngMatrix xyzToCamera = findXYZtoCamera(white, &forward, &reduction, &calibration);

  cameraWhite_ = xyzToCamera * XYtoXYZ(white);
  cameraWhite_.doScale(1.0 / cameraWhite_.getMaxEntry());
  // Comes before the clamp, which could turn an infinite entry into an ordinary one.
  requireFinite(cameraWhite_.isFinite());
  // The floor keeps every channel above zero, since the white is divided by further down.
  for (double& channel : cameraWhite_) channel = std::clamp(channel, kWeakestChannel, 1.0);

  // Moves the connection space's white to the scene's white first, so that it lands on the camera
  // white. The scaling below then gives it a largest entry of 1, as in `cameraWhite_`.
  pcsToCamera_ = xyzToCamera * MapWhiteMatrix(PCStoXY(), white);
  pcsToCamera_.doScale(1.0 / (pcsToCamera_ * PCStoXYZ()).getMaxEntry());

  if (forward.isEmpty()) {
    cameraToPcs_ = Invert(pcsToCamera_, reduction);
  } else {
    const NalvoDngMatrix toReference = Invert(analogBalance_ * calibration);
    const NalvoDngVector referenceWhite = toReference * cameraWhite_;
    // From right to left: undo this camera's gains and calibration, divide by the white so that it
    // becomes 1 in each channel, then apply the forward matrix. A reference white of (0.5, 1, 0.8)
    // scales the channels by 2, 1 and 1.25.
    cameraToPcs_ = forward * Invert(referenceWhite.convertDiagonalMatrix()) * toReference;
  }
  requireFinite(cameraToPcs_.isFinite());
}

}  // namespace nalvo::dng
