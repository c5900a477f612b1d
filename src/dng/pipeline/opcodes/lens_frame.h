// What the opcodes that model a lens share: their coordinates, and how they store a result.
#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "dng/base/area_kernels.h"
#include "dng/base/geometry.h"
#include "dng/base/rounding.h"
#include "dng/base/stream.h"

namespace nalvo::dng {

// Files give the optical centre as fractions of the image's sides, the horizontal one first.
inline NalvoDngPointReal64 readOpticalCenter(NalvoDngStream& stream) {
  const double h = stream.get_NMDOUBLE();
  return {stream.get_NMDOUBLE(), h};
}

constexpr bool isInsideImage(NalvoDngPointReal64 opticalCenter) {
  return opticalCenter.v >= 0.0 && opticalCenter.v <= 1.0 && opticalCenter.h >= 0.0 &&
         opticalCenter.h <= 1.0;
}

// Lens models count distances from the optical centre, with the farthest corner at 1.
struct LensFrame {
  static LensFrame of(const NalvoDngRect& image, NalvoDngPointReal64 opticalCenter) {
    const NalvoDngPointReal64 center{image.top + opticalCenter.v * image.height(),
                                     image.left + opticalCenter.h * image.width()};
    const auto farther = [](double from, int32_t edge, int32_t otherEdge) -> double {
      return std::max(std::abs(static_cast<float>(edge - from)),
                      std::abs(static_cast<float>(otherEdge - from)));
    };
    const double down = farther(center.v, image.top, image.bottom);
    const double across = farther(center.h, image.left, image.right);
    return {center, std::sqrt(down * down + across * across)};
  }

  // Both in pixels.
  NalvoDngPointReal64 center;
  double maxDistance = 1.0;
};

// Clips to the type's range, a NaN giving 0. Integers drop the fraction; they do not round.
template <typename Sample>
Sample truncatedSample(double value) {
  if constexpr (std::is_floating_point_v<Sample>) {
    return static_cast<Sample>(clipToUnit(value));
  } else {
    return saturate<Sample>(value);
  }
}

}  // namespace nalvo::dng
