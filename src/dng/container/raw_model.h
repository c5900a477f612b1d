// What the pipeline knows of a raw image besides its pixels: the tags, normalised.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/export.h"
#include "dng/base/fingerprint.h"
#include "dng/base/geometry.h"
#include "dng/base/matrix.h"
#include "dng/base/rational.h"

namespace nalvo::dng {

struct NalvoDngIFD;
struct NalvoDngShared;

// `v` rows by `h` columns.
struct FinalSize {
  uint32_t v = 0;
  uint32_t h = 0;

  bool operator==(const FinalSize&) const = default;
};

struct RawModel {
  // Everything but the white balance and the sizes that setDefaultOriginalSizes derives.
  void takeTags(const NalvoDngShared& shared, const NalvoDngIFD& mainIfd);
  // The as-shot neutral or, failing that, the as-shot white. A gray image has neither.
  void takeWhiteBalance(const NalvoDngShared& shared);
  // Derives the original sizes that the file does not give from the default crop and scale.
  void setDefaultOriginalSizes();

  // Ignores a scale outside (0, 1].
  NALVO_API void setShadowScale(const NalvoDngUrational& scale);
  // Normalised to a smallest entry of 1; cleared unless that entry is positive.
  NALVO_API void setAnalogBalance(const NalvoDngVector& balance);
  // Normalised to a largest entry of 1; cleared unless that entry is positive.
  NALVO_API void setCameraNeutral(const NalvoDngVector& neutral);
  NALVO_API void setCameraCalibration1(const NalvoDngMatrix& calibration);
  NALVO_API void setCameraCalibration2(const NalvoDngMatrix& calibration);
  NALVO_API void setCameraWhiteXY(const NalvoDngXYCoord& white);

  // 1 for a plane without an entry.
  double getAnalogBalance(uint32_t plane) const;
  NALVO_API NalvoDngUrational getCameraNeutralR(uint32_t plane) const;
  NalvoDngXYCoord getCameraWhiteXY() const { return cameraWhite; }
  NALVO_API void getCameraWhiteXY(NalvoDngUrational& x, NalvoDngUrational& y) const;

  // Identity
  std::string uniqueCameraModel;
  std::string localizedCameraModel;
  std::string originalRawFileName;
  NalvoDngFingerPrint rawImageDigest;
  NalvoDngFingerPrint newRawImageDigest;
  NalvoDngFingerPrint rawDataUniqueId;

  // Noise and tone. The baseline values are rounded to hundredths.
  NalvoDngUrational baselineNoise;
  NalvoDngUrational noiseReductionApplied;
  std::vector<double> noiseProfileScales;
  std::vector<double> noiseProfileOffsets;
  NalvoDngSrational baselineExposure;
  NalvoDngUrational baselineSharpness;
  NalvoDngUrational linearResponseLimit;
  NalvoDngUrational shadowScale;

  // Colour
  uint32_t colorPlanes = 0;
  uint32_t colorimetricReference = 0;
  std::string cameraCalibrationSignature;
  std::string asShotProfileName;
  NalvoDngVector analogBalance;
  NalvoDngMatrix cameraCalibration1;
  NalvoDngMatrix cameraCalibration2;
  NalvoDngVector cameraNeutral;
  NalvoDngXYCoord cameraWhite;

  // Sizes
  UrationalPair defaultCropSize;
  UrationalPair defaultCropOrigin{{0, 1}, {0, 1}};
  UrationalPair defaultScale{{1, 1}, {1, 1}};
  NalvoDngUrational bestQualityScale;
  FinalSize originalDefaultFinalSize;
  FinalSize originalBestQualityFinalSize;
  UrationalPair originalDefaultCropSize;
};

}  // namespace nalvo::dng
