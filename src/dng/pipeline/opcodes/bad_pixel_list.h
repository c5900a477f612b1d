// The defects of a sensor that a file lists, as single pixels and as rectangles.
#pragma once

#include <cstdint>
#include <vector>

#include "dng/base/geometry.h"

namespace nalvo::dng {

class NalvoDngBadPixelList {
 public:
  // For isPointValid: only the rectangles count.
  static constexpr uint32_t kIgnorePoints = UINT32_MAX;

  void addPoint(NalvoDngPoint point) { points_.push_back(point); }
  void addRect(const NalvoDngRect& rect) { rects_.push_back(rect); }
  // Into reading order, which the questions below rely on.
  void sort();

  const std::vector<NalvoDngPoint>& points() const { return points_; }
  const std::vector<NalvoDngRect>& rects() const { return rects_; }

  // Whether no other point or rectangle lies within `distance` rows and columns.
  bool isPointIsolated(uint32_t index, int32_t distance) const;
  // Whether no other rectangle does.
  bool isRectIsolated(uint32_t index, int32_t distance) const;
  // Whether a pixel lies in the image and is sound, to repair the listed point `index` with.
  bool isPointValid(NalvoDngPoint point, const NalvoDngRect& imageBounds, uint32_t index) const;

 private:
  std::vector<NalvoDngPoint> points_;
  std::vector<NalvoDngRect> rects_;
};

}  // namespace nalvo::dng
