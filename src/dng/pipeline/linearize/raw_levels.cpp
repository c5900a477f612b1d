// The largest black level of a plane.
#include "dng/pipeline/linearize/raw_levels.h"

#include <array>
#include <limits>

namespace nalvo::dng {
namespace {

// The largest delta that falls on each phase of a pattern.
std::array<double, kMaxPatternSide> maxByPhase(const std::vector<double>& deltas, uint32_t period) {
  std::array<double, kMaxPatternSide> most{};
  for (size_t i = 0; i < deltas.size(); ++i) {
    most[i % period] = i < period ? deltas[i] : std::max(most[i % period], deltas[i]);
  }
  return most;
}

}  // namespace

double RawLevels::maxBlack(uint32_t plane) const {
  if (!blackRepeat.isValid()) return 0.0;
  const auto rowMost = maxByPhase(rowDeltas, blackRepeat.rows);
  const auto columnMost = maxByPhase(columnDeltas, blackRepeat.cols);
  double most = std::numeric_limits<double>::lowest();
  for (uint32_t row = 0; row < blackRepeat.rows; ++row) {
    for (uint32_t col = 0; col < blackRepeat.cols; ++col) {
      most = std::max(most, black[row][col][plane] + columnMost[col] + rowMost[row]);
    }
  }
  return most;
}

}  // namespace nalvo::dng
