// The eight ways to lay an image down, and how they combine.
#pragma once

#include <cstdint>

#include "dng/base/matrix.h"

namespace nalvo::dng {

// The low two bits of the code count quarter turns, and the third adds a mirror.
class NalvoDngOrientation {
 public:
  static constexpr uint32_t kUnknown = 8;

  constexpr NalvoDngOrientation() = default;
  constexpr explicit NalvoDngOrientation(uint32_t code) : code_(code) {}
  bool operator==(const NalvoDngOrientation&) const = default;

  uint32_t code() const { return code_; }
  // The value of TIFF's Orientation tag, 9 standing for unknown. Any other means upright.
  void setTIFF(uint32_t value);
  uint32_t getTIFF() const;

  // The flips that make up the orientation; the diagonal one comes last.
  bool isFlipD() const;
  bool isFlipH() const;
  bool isFlipV() const;

  // The orientation that undoes this one.
  NalvoDngOrientation operator-() const;
  // This one, then `next`.
  NalvoDngOrientation operator+(const NalvoDngOrientation& next) const;

  // The affine map of the unit square, for points with the horizontal coordinate first or second.
  // False when that is the identity.
  bool calcForwardMatrix3by3(NalvoDngMatrix& matrix, bool horizontalFirst) const;
  bool calcForwardMatrix4by4(NalvoDngMatrix& matrix, bool horizontalFirst) const;

 private:
  bool calcForwardMatrix(NalvoDngMatrix& matrix, uint32_t size, bool horizontalFirst) const;

  uint32_t code_ = 0;
};

}  // namespace nalvo::dng
