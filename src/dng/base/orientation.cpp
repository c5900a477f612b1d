// Conversions and algebra of orientations.
#include "dng/base/orientation.h"

#include <iterator>
#include <utility>

namespace nalvo::dng {
namespace {

// In codes 0 to 7 the low two bits count quarter turns and the bit of value 4 marks a mirror.
constexpr uint32_t kTurns = 3;
constexpr uint32_t kMirror = 4;

struct Description {
  uint32_t tiff;
  bool flipH;
  bool flipV;
  // A code, thus an index into the table below, not a TIFF value.
  uint32_t inverse;
};

// By code.
constexpr Description kDescriptions[] = {
    {1, false, false, 0}, {6, false, true, 3},  {3, true, true, 2},
    {8, true, false, 1},  {2, true, false, 4},  {7, true, true, 5},
    {4, false, true, 6},  {5, false, false, 7}, {9, false, false, 0},
};

const Description& describe(uint32_t code) {
  // A code past the end of the table reads as row 0, the identity.
  return kDescriptions[code < std::size(kDescriptions) ? code : 0];
}

}  // namespace

void NalvoDngOrientation::setTIFF(uint32_t value) {
  // A value that no row lists, such as 0, leaves the identity.
  code_ = 0;
  for (uint32_t code = 0; code < std::size(kDescriptions); ++code) {
    if (kDescriptions[code].tiff == value) code_ = code;
  }
}

uint32_t NalvoDngOrientation::getTIFF() const { return describe(code_).tiff; }
// The odd codes are those that exchange rows and columns.
bool NalvoDngOrientation::isFlipD() const { return (code_ & 1) != 0; }
bool NalvoDngOrientation::isFlipH() const { return describe(code_).flipH; }
bool NalvoDngOrientation::isFlipV() const { return describe(code_).flipV; }

NalvoDngOrientation NalvoDngOrientation::operator-() const {
  return NalvoDngOrientation(describe(code_).inverse);
}

NalvoDngOrientation NalvoDngOrientation::operator+(const NalvoDngOrientation& next) const {
  uint32_t code = code_;
  // A mirror reverses the turns before it, which only shows in an odd number of them.
  if (next.code_ >= kMirror) code ^= isFlipD() ? kMirror | 2 : kMirror;
  // Code 1 followed by code 4 first becomes 1 ^ 6 = 7; then (7 + 4) & 3 = 3, with the mirror bit
  // 7, which is TIFF 5. The other order gives 5, so operands must not be exchanged.
  return NalvoDngOrientation(((code + next.code_) & kTurns) | (code & kMirror));
}

bool NalvoDngOrientation::calcForwardMatrix(NalvoDngMatrix& matrix, uint32_t size,
                                            bool horizontalFirst) const {
  matrix.setIdentity(size);
  // Maps a unit coordinate t to 1 - t, so 0.25 goes to 0.75. The offset sits in the last column,
  // which therefore must not be one of the two axes.
  const auto mirror = [&](uint32_t axis) {
    matrix[axis][axis] = -1.0;
    matrix[axis][size - 1] = 1.0;
  };
  if (isFlipH()) mirror(horizontalFirst ? 0 : 1);
  if (isFlipV()) mirror(horizontalFirst ? 1 : 0);
  // Swapping rows after the mirrors makes the exchange of axes act last. Code 1, horizontal first,
  // thus maps (x, y) to (1 - y, x).
  if (isFlipD()) {
    for (uint32_t col = 0; col < size; ++col) std::swap(matrix[0][col], matrix[1][col]);
  }
  return isFlipH() || isFlipV() || isFlipD();
}

bool NalvoDngOrientation::calcForwardMatrix3by3(NalvoDngMatrix& matrix,
                                                bool horizontalFirst) const {
  return calcForwardMatrix(matrix, 3, horizontalFirst);
}

bool NalvoDngOrientation::calcForwardMatrix4by4(NalvoDngMatrix& matrix,
                                                bool horizontalFirst) const {
  return calcForwardMatrix(matrix, 4, horizontalFirst);
}

}  // namespace nalvo::dng
