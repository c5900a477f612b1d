// Neighbourhood questions about listed defects. Any coordinate may be near the ends of its range.
#include "dng/pipeline/opcodes/bad_pixel_list.h"

#include <algorithm>
#include <tuple>

namespace nalvo::dng {
namespace {

// A rectangle that has been grown, in arithmetic that cannot overflow.
struct Surroundings {
  Surroundings(const NalvoDngRect& rect, int64_t distance)
      : top(rect.top - distance),
        left(rect.left - distance),
        bottom(rect.bottom + distance),
        right(rect.right + distance) {}
  // The point becomes an empty rectangle, and its far edges move out by one only after the
  // widening to 64 bits, because a coordinate at the top of its range has no 32-bit successor.
  // Point (5, 7) at distance 2 gives rows 3 up to 8 and columns 5 up to 10, ends excluded.
  Surroundings(NalvoDngPoint point, int64_t distance)
      : Surroundings(NalvoDngRect{point.v, point.h, point.v, point.h}, distance) {
    ++bottom;
    ++right;
  }

  // Ends are exclusive, so rectangles that merely touch do not meet, and an empty rectangle meets
  // nothing.
  bool meets(const NalvoDngRect& rect) const {
    return std::max<int64_t>(top, rect.top) < std::min<int64_t>(bottom, rect.bottom) &&
           std::max<int64_t>(left, rect.left) < std::min<int64_t>(right, rect.right);
  }

  int64_t countOf(const std::vector<NalvoDngRect>& rects) const {
    return std::count_if(rects.begin(), rects.end(),
                         [this](const auto& rect) { return meets(rect); });
  }

  // Needs the order that sort() makes. Two binary searches for each row find the listed points
  // between left and right, so the cost follows the height of the surroundings and not the length
  // of the list. Duplicates count separately.
  int64_t countOf(const std::vector<NalvoDngPoint>& sortedPoints) const {
    const auto firstFrom = [&](int64_t row, int64_t col) {
      return std::partition_point(
          sortedPoints.begin(), sortedPoints.end(),
          [&](NalvoDngPoint point) { return point.v < row || (point.v == row && point.h < col); });
    };
    int64_t count = 0;
    for (int64_t row = top; row < bottom; ++row) {
      count += firstFrom(row, right) - firstFrom(row, left);
    }
    return count;
  }

  int64_t top;
  int64_t left;
  int64_t bottom;
  int64_t right;
};

}  // namespace

void NalvoDngBadPixelList::sort() {
  std::sort(points_.begin(), points_.end(), [](NalvoDngPoint a, NalvoDngPoint b) {
    return std::tie(a.v, a.h) < std::tie(b.v, b.h);
  });
  std::sort(rects_.begin(), rects_.end(), [](const NalvoDngRect& a, const NalvoDngRect& b) {
    return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
  });
}

bool NalvoDngBadPixelList::isPointIsolated(uint32_t index, int32_t distance) const {
  const Surroundings near(points_[index], distance);
  // The point finds itself, hence 1. If it is listed twice the count is 2, and neither entry is
  // isolated.
  return near.countOf(points_) == 1 && near.countOf(rects_) == 0;
}

bool NalvoDngBadPixelList::isRectIsolated(uint32_t index, int32_t distance) const {
  const Surroundings near(rects_[index], distance);
  // A rectangle normally finds itself too, but an empty one meets nothing, not even its own
  // surroundings, so none is expected then.
  return near.countOf(rects_) == (near.meets(rects_[index]) ? 1 : 0);
}

bool NalvoDngBadPixelList::isPointValid(NalvoDngPoint point, const NalvoDngRect& imageBounds,
                                        uint32_t index) const {
  const Surroundings pixel(point, 0);
  // Apart from kIgnorePoints the index makes no difference: all listed points count as bad,
  // including those already repaired.
  return pixel.meets(imageBounds) && (index == kIgnorePoints || pixel.countOf(points_) == 0) &&
         std::none_of(rects_.begin(), rects_.end(),
                      [&](const NalvoDngRect& rect) { return pixel.meets(rect); });
}

}  // namespace nalvo::dng
