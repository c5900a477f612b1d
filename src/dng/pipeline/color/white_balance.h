// White balance: the way from camera values to the profile connection space under one white.
#pragma once

#include <cstdint>

#include "dng/base/geometry.h"
#include "dng/base/matrix.h"
#include "dng/container/raw_model.h"
#include "dng/pipeline/color/camera_profile.h"

namespace nalvo::dng {

class NalvoDngColorSpec {
 public:
  // A colour image needs a profile that is valid for its planes.
  NalvoDngColorSpec(const RawModel& model, const NalvoDngCameraProfile* profile);

  // The colour matrix for a white and, through each pointer given, the other matrices for it.
  NalvoDngMatrix findXYZtoCamera(const NalvoDngXYCoord& white, NalvoDngMatrix* forward = nullptr,
                                 NalvoDngMatrix* reduction = nullptr,
                                 NalvoDngMatrix* calibration = nullptr) const;
  // The white under which a gray object gives these camera values.
  NalvoDngXYCoord doNeutralToXY(const NalvoDngVector& neutral) const;

  // Computes what the getters below return.
  void setWhiteXY(const NalvoDngXYCoord& white);

  const NalvoDngXYCoord& getWhiteXY() const { return whiteXY_; }
  // The white in camera values, with a largest entry of 1.
  const NalvoDngVector& getCameraWhite() const { return cameraWhite_; }
  const NalvoDngMatrix& getCameraToPCS() const { return cameraToPcs_; }
  const NalvoDngMatrix& getPCStoCamera() const { return pcsToCamera_; }

 private:
  // The profile's matrices for one illuminant, adjusted to this very camera.
  struct Anchor {
    double kelvin = 0.0;
    NalvoDngMatrix color;
    NalvoDngMatrix forward;
    NalvoDngMatrix reduction;
    NalvoDngMatrix calibration;
  };

  Anchor makeAnchor(const IlluminantCalibration& measured, const NalvoDngMatrix& calibration) const;

  uint32_t channels_;
  NalvoDngMatrix analogBalance_;
  // By temperature; with a single illuminant the two are equal.
  Anchor lower_;
  Anchor upper_;

  NalvoDngXYCoord whiteXY_;
  NalvoDngVector cameraWhite_;
  NalvoDngMatrix cameraToPcs_;
  NalvoDngMatrix pcsToCamera_;
};

}  // namespace nalvo::dng
