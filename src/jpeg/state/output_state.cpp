// Allocation of the row buffers, and the parts of the output state that follow from its plan.
#include "jpeg/state/output_state.h"

#include <algorithm>

namespace nalvo::jpeg {
namespace {

constexpr uint8_t kMidGray = 128;
constexpr uint32_t kRowAlignment = 64;

// 2^14 times the factors that the AAN transform leaves to its multipliers: for each axis 1 at
// frequency 0, else cos(k pi / 16) * sqrt(2).
constexpr std::array<int32_t, kBlockArea> kAanScales = [] {
  constexpr double kFactors[kBlockSide] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                           1.0, 0.785694958, 0.541196100, 0.275899379};
  std::array<int32_t, kBlockArea> scales{};
  for (uint32_t i = 0; i < kBlockArea; ++i) {
    const double halves = 2 * 16384 * kFactors[i / kBlockSide] * kFactors[i % kBlockSide];
    scales[i] = (static_cast<int32_t>(halves) + 1) / 2;
  }
  return scales;
}();

}  // namespace

bool SamplePlane::allocate(uint32_t width, uint32_t rowCount) {
  const size_t stride = roundUp<size_t>(width, kRowAlignment);
  if (!rows_.allocate(rowCount) || !samples_.allocate(CheckedSize(stride) * rowCount)) return false;
  std::ranges::fill(samples_.span(), kMidGray);
  for (size_t row = 0; row < rowCount; ++row) rows_[row] = samples_.data() + row * stride;
  return true;
}

bool MainController::allocate(uint32_t component, uint32_t width, uint32_t rowCount) {
  if (!planes_[component].allocate(width, rowCount)) return false;
  xbuffer_[component] = planes_[component].rows();
  return true;
}

void OutputState::aimAt(uint8_t* buffer) {
  cursors = {};
  if (buffer == nullptr || plan.area.empty()) return;
  cursors = {buffer + addressing.pixelOffset, buffer + addressing.cbOffset,
             buffer + addressing.crOffset};
}

void OutputState::loadQuantization(uint32_t component, const uint16_t* values) {
  Multipliers& multipliers = transforms[component].multipliers;
  for (uint32_t i = 0; i < kBlockArea; ++i) {
    multipliers.narrow[i] = static_cast<int16_t>(values[i]);
    multipliers.wide[i] = plan.scale.isThreeEighths() ? values[i] * kAanScales[i] >> 2 : values[i];
  }
}

}  // namespace nalvo::jpeg
