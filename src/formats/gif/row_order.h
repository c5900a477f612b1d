// The order in which a GIF image stores its rows.
#pragma once

#include <cstdint>
#include <iterator>

namespace nalvo::formats::gif {

class RowOrder {
 public:
  RowOrder() = default;
  RowOrder(uint32_t height, bool interlaced) : height_(height), interlaced_(interlaced) {}

  // Counted from the top of the frame.
  uint32_t row() const { return row_; }

  void advance() {
    row_ += interlaced_ ? kPasses[pass_].step : 1;
    // A short frame has passes without rows.
    while (interlaced_ && row_ >= height_ && pass_ + 1 < std::size(kPasses)) {
      row_ = kPasses[++pass_].firstRow;
    }
  }

 private:
  struct Pass {
    uint32_t firstRow, step;
  };
  static constexpr Pass kPasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

  uint32_t height_ = 0;
  bool interlaced_ = false;
  uint32_t pass_ = 0;
  uint32_t row_ = 0;
};

}  // namespace nalvo::formats::gif
