// Fills the map of bad rectangles. Its pages cost nothing until a rectangle falls on them.
#include "dng/pipeline/opcodes/bad_rect_map.h"

#include <algorithm>
#include <new>

namespace nalvo::dng {

BadRectMap::BadRectMap(const NalvoDngRect& bounds) : bounds_(bounds) {
  if (!states_.allocateZeroed(CheckedSize(bounds.width()) * bounds.height()))
    throw std::bad_alloc();
}

void BadRectMap::add(const NalvoDngRect& rect) {
  const NalvoDngRect inside = rect & bounds_;
  for (int32_t row = inside.top; row < inside.bottom; ++row) {
    std::fill_n(stateAt({row, inside.left}), inside.width(), State::Bad);
  }
}

}  // namespace nalvo::dng
