// Where the default crop and a requested region lie, and what must be read to render a region.
#pragma once

#include <cstdint>
#include <optional>

#include "dng/base/geometry.h"
#include "dng/base/rational.h"
#include "dng/container/ifd.h"

namespace nalvo::dng {

// In whole pixels from the corner of the active area. No member is negative in a file's crop.
struct Crop {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool operator==(const Crop&) const = default;

  // A side that starts at or past the edge becomes 0.
  Crop clampedTo(uint32_t imageWidth, uint32_t imageHeight) const;
};

Crop roundedCrop(const UrationalPair& origin, const UrationalPair& size);

inline Crop defaultCropOf(const NalvoDngIFD& ifd) {
  return roundedCrop(ifd.defaultCropOrigin, ifd.defaultCropSize);
}

struct RegionPlan {
  // The size of the region, parts outside the image included.
  uint32_t width = 0;
  uint32_t height = 0;
  // What is read and rendered, counted from the corner of the active area.
  NalvoDngRect readArea;
  // The part of that render which belongs to the region, and where in the region it starts.
  NalvoDngRect visible;
  uint32_t outputRow = 0;
  uint32_t outputCol = 0;
};

// `region` is counted from the crop's corner. Nothing when it misses the active area.
std::optional<RegionPlan> planRegion(const NalvoDngIFD& ifd, const Crop& crop,
                                     const NalvoDngRect& region);

}  // namespace nalvo::dng
