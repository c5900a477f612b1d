// The bicubic kernel and the tables of weights.
#include "dng/pipeline/opcodes/resample.h"

#include <cmath>
#include <new>

#include "dng/base/errors.h"
#include "dng/base/rounding.h"

namespace nalvo::dng {
namespace {

// Builds the two weight tables that spare a resampler from evaluating the kernel for every pixel.
// initialize_weights sizes both tables from the kernel's extent and fills one block for each pair
// of vertical and horizontal phases; fillPhase multiplies two one-dimensional weights per tap,
// then normalizes the block. The accessors index the tables directly, so initialize_weights has to
// run before them. A failed allocation leaves here as a DNG memory error instead of
// std::bad_alloc.
template <typename Weight>
void allocateTable(std::vector<Weight>& table, size_t size, const char* failure) {
  try {
    table.assign(size, 0);
  } catch (const std::bad_alloc&) {
    Throw_dng_error(DngErrorCode::Memory, nullptr, failure);
  }
}

}  // namespace

const NalvoDngResampleFunction& NalvoDngResampleBicubic::Get() {
  static const NalvoDngResampleBicubic kernel;
  return kernel;
}

// Both pieces give 0 at distance 1, and the outer one again at 2, so the curve has no jump and a
// position exactly on a pixel takes that pixel alone.
double NalvoDngResampleBicubic::Evaluate(double x) const {
  const double distance = std::abs(x);
  if (distance >= 2.0) return 0.0;
  if (distance >= 1.0) return ((-0.75 * distance + 3.75) * distance - 6.0) * distance + 3.0;
  return (1.25 * distance - 2.25) * distance * distance + 1.0;
}

void NalvoDngResampleWeight2d::initialize_weights(const NalvoDngResampleFunction& kernel) {
  constexpr uint32_t kTapAlignment = 8;
  // Rounds a fractional extent up: 2.0 stays 2, while 2.5 becomes 3.
  radius_ = static_cast<int32_t>(kernel.Extent() + 0.9999);
  // Radius 2 gives 16 taps, already a multiple of 8; radius 3 would give 36, padded to 40 with the
  // zeros of the allocation.
  paddedTaps_ = (4 * radius_ * radius_ + kTapAlignment - 1) / kTapAlignment * kTapAlignment;
  const size_t size = size_t{kPhases} * kPhases * paddedTaps_;
  allocateTable(weights32_, size, "NalvoDngResampleWeight2d::mWeight32 alloc fail");
  allocateTable(weights16_, size, "NalvoDngResampleWeight2d::mWeight16 alloc fail");
  for (uint32_t phaseV = 0; phaseV < kPhases; ++phaseV) {
    for (uint32_t phaseH = 0; phaseH < kPhases; ++phaseH) fillPhase(kernel, phaseV, phaseH);
  }
}

void NalvoDngResampleWeight2d::fillPhase(const NalvoDngResampleFunction& kernel, uint32_t phaseV,
                                         uint32_t phaseH) {
  const int32_t side = 2 * radius_;
  // At radius 2 and phase 8, which is a quarter pixel, the four taps lie at -1.25, -0.25, 0.75 and
  // 1.75.
  const auto weightOf = [&](int32_t tap, uint32_t phase) {
    return static_cast<float>(kernel.Evaluate(tap + 1 - radius_ - 1.0 * phase / kPhases));
  };
  float* real = &weights32_[startOf(phaseV, phaseH)];
  double sum = 0.0;
  for (int32_t tap = 0; tap < side * side; ++tap) {
    real[tap] = weightOf(tap % side, phaseH) * weightOf(tap / side, phaseV);
    sum += real[tap];
  }

  int16_t* fixed = &weights16_[startOf(phaseV, phaseH)];
  // Rounding each weight can leave the total a little off kUnitWeight16. The remainder goes to the
  // tap nearest the position, where it matters least in proportion.
  int32_t missing = kUnitWeight16;
  for (int32_t tap = 0; tap < side * side; ++tap) {
    real[tap] *= static_cast<float>(1.0 / sum);
    fixed[tap] = static_cast<int16_t>(roundToInt32(double{real[tap]} * kUnitWeight16));
    missing -= fixed[tap];
  }
  const auto nearestTap = [&](uint32_t phase) {
    return phase < kPhases / 2 ? radius_ - 1 : radius_;
  };
  int16_t& nearest = fixed[nearestTap(phaseV) * side + nearestTap(phaseH)];
  nearest = static_cast<int16_t>(nearest + missing);
}

}  // namespace nalvo::dng
