// Which pixels the listed bad rectangles cover. Rectangles may overlap, each as large as the image,
// so asking the list for every neighbour of every pixel could take hours.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "dng/base/geometry.h"

namespace nalvo::dng {

// All points must lie inside the bounds.
class BadRectMap {
 public:
  explicit BadRectMap(const NalvoDngRect& bounds);

  void add(const NalvoDngRect& rect);
  bool covers(NalvoDngPoint point) const { return *stateAt(point) != State::Sound; }

  // Calls `repair(point)` for those covered pixels of a row that it has not been called for.
  template <typename Repair>
  void repairOnce(int32_t row, int32_t left, int32_t right, const Repair& repair) {
    State* state = stateAt({row, left});
    for (int32_t col = left; col < right; ++col, ++state) {
      if (*state != State::Bad) continue;
      repair(NalvoDngPoint{row, col});
      *state = State::Repaired;
    }
  }

 private:
  enum class State : uint8_t { Sound, Bad, Repaired };

  State* stateAt(NalvoDngPoint point) const {
    return &states_[static_cast<size_t>(point.v - bounds_.top) * bounds_.width() +
                    (point.h - bounds_.left)];
  }

  NalvoDngRect bounds_;
  Buffer<State> states_;
};

}  // namespace nalvo::dng
