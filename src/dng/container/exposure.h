// Exposure time and aperture, each kept in its plain and its APEX form and rounded as a camera
// would show it.
#pragma once

#include "dng/base/rational.h"

namespace nalvo::dng {

// The nearest speed of a shutter dial where one is close, else a time with few digits.
double getSnapExposureTime(double seconds);

NalvoDngUrational encodeFNumber(double fNumber);
double getApertureValueToFNumber(double apex);
double getFNumberToApertureValue(double fNumber);
double getFNumberToApertureValue(const NalvoDngUrational& fNumber);

struct Exposure {
  // A value out of range leaves both forms at 0/0.
  void setExposureTime(double seconds, bool snapToStandard);
  void setFNumber(double value);
  // The APEX forms only stand in for a plain value that is missing.
  void setShutterSpeedValue(double apex);
  void setApertureValue(double apex);

  NalvoDngUrational exposureTime;
  NalvoDngUrational fNumber;
  NalvoDngSrational shutterSpeedValue;
  NalvoDngUrational apertureValue;
};

}  // namespace nalvo::dng
