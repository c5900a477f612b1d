// The colour calibration of a camera, for one or two illuminants.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dng/base/fingerprint.h"
#include "dng/base/geometry.h"
#include "dng/base/matrix.h"
#include "dng/base/rational.h"
#include "dng/base/stream.h"
#include "dng/container/camera_profile_info.h"
#include "dng/pipeline/color/hue_sat_map.h"

namespace nalvo::dng {

// What was measured under one illuminant. Each matrix may be empty.
struct IlluminantCalibration {
  // An EXIF light source code.
  uint32_t illuminant = 0;
  // XYZ to camera values.
  NalvoDngMatrix colorMatrix;
  // White-balanced camera values to the profile connection space.
  NalvoDngMatrix forwardMatrix;
  // Guides the inversion of a colour matrix for more than three channels.
  NalvoDngMatrix reductionMatrix;
  NalvoDngHueSatMap hueSatDeltas;
};

struct NalvoDngCameraProfile {
  // The tables are read through a cursor of their own, so `stream` stays as it is.
  void parse(const NalvoDngStream& stream, const NalvoDngCameraProfileInfo& info);
  // Reads at the stream's position. With `skipSat0` the data has no nodes of saturation 0.
  static void readHueSatMap(NalvoDngStream& stream, NalvoDngHueSatMap& map, uint32_t hues,
                            uint32_t sats, uint32_t vals, bool skipSat0);

  // Whether the matrices fit that many channels and can be inverted.
  bool isValid(uint32_t channels) const;
  // Whether a forward matrix is empty or takes the camera's white near that of the connection
  // space.
  static bool validForwardMatrix(const NalvoDngMatrix& matrix);
  bool hasColorMatrix1() const;
  bool hasColorMatrix2() const;

  // Scales so that the D50 white about saturates the strongest channel, and rounds.
  static void normalizeColorMatrix(NalvoDngMatrix& matrix);
  // Scales the rows so that the camera's white maps exactly to D50.
  static void normalizeForwardMatrix(NalvoDngMatrix& matrix);
  // In kelvin; 0 for a light source that has no temperature.
  static double convertIlluminantToTemperature(uint32_t illuminant);

  // The two maps blended for the white's temperature; null when the profile has none.
  std::unique_ptr<NalvoDngHueSatMap> getHueSatMapForWhite(const NalvoDngXYCoord& white) const;

  void setColorMatrix1(const NalvoDngMatrix& matrix) { setColor(first, matrix); }
  void setColorMatrix2(const NalvoDngMatrix& matrix) { setColor(second, matrix); }
  void setForwardMatrix1(const NalvoDngMatrix& matrix) { setRounded(first.forwardMatrix, matrix); }
  void setForwardMatrix2(const NalvoDngMatrix& matrix) { setRounded(second.forwardMatrix, matrix); }
  void setReductionMatrix1(const NalvoDngMatrix& matrix) {
    setRounded(first.reductionMatrix, matrix);
  }
  void setReductionMatrix2(const NalvoDngMatrix& matrix) {
    setRounded(second.reductionMatrix, matrix);
  }

  IlluminantCalibration first;
  IlluminantCalibration second;
  uint32_t hueSatMapEncoding = 0;
  NalvoDngHueSatMap lookTable;
  uint32_t lookTableEncoding = 0;
  NalvoDngSrational baselineExposureOffset{0, 100};

  // The renderer always applies its own curve and shadows, whatever these two say. The curve's
  // points have the input in h and the output in v.
  std::vector<NalvoDngPointReal64> toneCurve{{0.0, 0.0}, {1.0, 1.0}};
  uint32_t defaultBlackRender = 0;

  std::string name;
  std::string uniqueCameraModelRestriction;
  std::string copyright;
  std::string calibrationSignature;
  uint32_t embedPolicy = 0;
  // Every change clears it.
  NalvoDngFingerPrint fingerprint;

 private:
  void setColor(IlluminantCalibration& calibration, const NalvoDngMatrix& matrix);
  void setRounded(NalvoDngMatrix& field, const NalvoDngMatrix& matrix);
};

}  // namespace nalvo::dng
