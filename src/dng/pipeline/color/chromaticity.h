// Whites: as chromaticities, as XYZ and as temperatures, and the adaptation from one to another.
#pragma once

#include "dng/base/geometry.h"
#include "dng/base/matrix.h"

namespace nalvo::dng {

// A colour without light gives the white of the profile connection space.
NalvoDngXYCoord XYZtoXY(const NalvoDngVector3& xyz);
// With Y = 1. The chromaticity is first moved just inside the triangle x, y, 1 - x - y > 0.
NalvoDngVector3 XYtoXYZ(const NalvoDngXYCoord& xy);

// The white of the profile connection space (PCS), which is XYZ under D50.
constexpr NalvoDngXYCoord PCStoXY() { return kPcsWhite; }
inline NalvoDngVector3 PCStoXYZ() { return XYtoXYZ(PCStoXY()); }

// The Bradford adaptation of XYZ values.
NalvoDngMatrix3x3 MapWhiteMatrix(const NalvoDngXYCoord& from, const NalvoDngXYCoord& to);

// A correlated colour temperature by Robertson's method, and the distance from the black body.
struct NalvoDngTemperature {
  void set_xy_coord(const NalvoDngXYCoord& xy);
  NalvoDngXYCoord get_xy_coord() const;

  // Kelvin, from about 1,667 to 100,000.
  double temperature = 0.0;
  double tint = 0.0;
};

// How much a calibration made at `lowerKelvin` counts, against one at `upperKelvin`, under a white:
// 1 at the first, 0 at the second, and linear in reciprocal temperature between them.
double weightOfLowerTemperature(const NalvoDngXYCoord& white, double lowerKelvin,
                                double upperKelvin);

}  // namespace nalvo::dng
