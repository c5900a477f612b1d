// Points, rectangles and chromaticities.
#pragma once

#include <algorithm>
#include <cstdint>

namespace nalvo::dng {

// Row `v` and column `h`; as a size, `v` rows by `h` columns.
struct NalvoDngPoint {
  int32_t v = 0;
  int32_t h = 0;

  bool operator==(const NalvoDngPoint&) const = default;
};

struct NalvoDngPointReal64 {
  double v = 0.0;
  double h = 0.0;

  bool operator==(const NalvoDngPointReal64&) const = default;
};

// Bottom and right are exclusive.
struct NalvoDngRect {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;

  bool operator==(const NalvoDngRect&) const = default;

  constexpr bool isEmpty() const { return top >= bottom || left >= right; }
  // An inverted side counts as 0. The difference of two edges always fits unsigned.
  constexpr uint32_t height() const { return extent(top, bottom); }
  constexpr uint32_t width() const { return extent(left, right); }

  constexpr bool contains(const NalvoDngRect& inner) const {
    return inner.top >= top && inner.left >= left && inner.bottom <= bottom && inner.right <= right;
  }

 private:
  static constexpr uint32_t extent(int32_t from, int32_t to) {
    return to > from ? static_cast<uint32_t>(to) - static_cast<uint32_t>(from) : 0;
  }
};

// The intersection; all zero when the two do not meet.
constexpr NalvoDngRect operator&(const NalvoDngRect& a, const NalvoDngRect& b) {
  const NalvoDngRect overlap{std::max(a.top, b.top), std::max(a.left, b.left),
                             std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
  return overlap.isEmpty() ? NalvoDngRect{} : overlap;
}

// A CIE 1931 chromaticity.
struct NalvoDngXYCoord {
  double x = 0.0;
  double y = 0.0;

  bool operator==(const NalvoDngXYCoord&) const = default;

  // (0, 0) stands for "not given".
  constexpr bool isValid() const { return x > 0.0 && y > 0.0; }
};

// D50, the white of the profile connection space.
inline constexpr NalvoDngXYCoord kPcsWhite{0.3457, 0.3585};

}  // namespace nalvo::dng
