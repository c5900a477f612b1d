// The planes of each layout.
#include "transform/common/planes.h"

#include <algorithm>
#include <cstring>

#include "core/image_types.h"

namespace nalvo::transform {

// Works out where the planes of an image lie in one buffer. A color type gives a layout, PlaneList
// turns a layout and a size into consecutive planes, and SourcePlanes::packed and clearToBlack
// walk that list to find or fill them. A color type without a case here gives no layout, so
// callers have to check.
std::optional<Layout> layoutOf(uint32_t colorType) {
  switch (static_cast<ColorType>(colorType)) {
    case ColorType::Rgb565:
    case ColorType::Rgb565Alias:
      return Layout::TwoBytes;
    case ColorType::Argb8888:
    case ColorType::Rgba8888:
    case ColorType::Bgra8888:
      return Layout::FourBytes;
    case ColorType::I420:
      return Layout::Planar;
    case ColorType::Nv21:
    case ColorType::Nv12:
      return Layout::SemiPlanar;
    default:
      return std::nullopt;
  }
}

PlaneList::PlaneList(Layout layout, Extent size) {
  switch (layout) {
    case Layout::TwoBytes:
      append(size, 2);
      break;
    case Layout::ThreeBytes:
      append(size, 3);
      break;
    case Layout::FourBytes:
      append(size, 4);
      break;
    case Layout::Planar:
      append(size, 1);
      append(size.chroma(), 1);
      append(size.chroma(), 1);
      break;
    case Layout::SemiPlanar:
      append(size, 1);
      append(size.chroma(), 2);
      break;
  }
}

// A plane begins where the one before it ends, and those after the first count as chroma. A 5 by 3
// Planar image has planes at 0, 15 and 21, and 27 bytes in all.
void PlaneList::append(Extent size, int unitBytes) {
  planes_[count_] = {bytes_, size, unitBytes, count_ > 0};
  bytes_ += planes_[count_++].bytes();
}

SourcePlanes SourcePlanes::packed(const uint8_t* image, Layout layout, Extent size) {
  SourcePlanes source;
  if (image == nullptr || size.isEmpty()) return source;
  const PlaneList planes(layout, size);
  for (int i = 0; i < planes.count(); ++i) source.data[i] = image + planes[i].offset;
  return source;
}

bool SourcePlanes::isComplete(Layout layout) const {
  // Even an empty size gives the layout's full plane count.
  const auto* end = data.begin() + PlaneList(layout, {}).count();
  return std::find(data.begin(), end, nullptr) == end;
}

void clearToBlack(uint8_t* image, Layout layout, Extent size) {
  for (const Plane& plane : PlaneList(layout, size)) {
    std::memset(image + plane.offset, plane.isChroma ? kNeutralChroma : 0, plane.bytes());
  }
}

}  // namespace nalvo::transform
