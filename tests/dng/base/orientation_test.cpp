// The orientation codes against the maps of the unit square that they stand for.
#include "dng/base/orientation.h"

#include <gtest/gtest.h>

namespace nalvo::dng {
namespace {

NalvoDngMatrix mapOf(NalvoDngOrientation orientation) {
  NalvoDngMatrix matrix;
  EXPECT_EQ(orientation.calcForwardMatrix3by3(matrix, true), orientation.code() != 0);
  return matrix;
}

TEST(Orientation, ComposesAndInvertsAsItsMatrices) {
  for (uint32_t first = 0; first < 8; ++first) {
    const NalvoDngOrientation a(first);
    EXPECT_EQ(mapOf(-a), Invert(mapOf(a))) << first;
    for (uint32_t second = 0; second < 8; ++second) {
      const NalvoDngOrientation b(second);
      EXPECT_EQ(mapOf(a + b), mapOf(b) * mapOf(a)) << first << " + " << second;
    }
  }
}

TEST(Orientation, FollowsTheTiffValues) {
  NalvoDngOrientation orientation;
  for (uint32_t value = 0; value <= 10; ++value) {
    orientation.setTIFF(value);
    EXPECT_EQ(orientation.getTIFF(), value >= 1 && value <= 9 ? value : 1);
  }

  // A quarter turn clockwise takes (x, y) to (1 - y, x).
  orientation.setTIFF(6);
  NalvoDngMatrix matrix;
  orientation.calcForwardMatrix4by4(matrix, true);
  EXPECT_EQ(matrix, NalvoDngMatrix4x4(0, -1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  orientation.calcForwardMatrix3by3(matrix, false);
  EXPECT_EQ(matrix, NalvoDngMatrix3x3(0, 1, 0, -1, 0, 1, 0, 0, 1));
}

}  // namespace
}  // namespace nalvo::dng
