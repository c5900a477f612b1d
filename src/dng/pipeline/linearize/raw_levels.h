// What a file says about the meaning of its raw values.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dng/container/ifd.h"

namespace nalvo::dng {

// Rows and columns count from the corner of the whole image's active area.
struct RawLevels {
  // The largest black that a sample of the plane can have; 0 without a usable pattern.
  double maxBlack(uint32_t plane) const;

  // A raw value through the table, whose last entry stands for all values past its end.
  uint32_t decoded(uint32_t value) const {
    return table.empty() ? value : table[std::min<size_t>(value, table.size() - 1)];
  }

  std::vector<uint16_t> table;
  // A sample's black is its cell of the pattern plus the deltas of its row and its column.
  PatternSize blackRepeat{1, 1};
  BlackLevels black{};
  std::vector<double> rowDeltas;
  std::vector<double> columnDeltas;
  SampleLevels white{65535.0, 65535.0, 65535.0, 65535.0};
};

}  // namespace nalvo::dng
