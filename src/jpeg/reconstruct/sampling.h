// Which source samples make an output sample, along one axis of a resampling.
#pragma once

#include <cstdint>

#include "jpeg/state/output_plan.h"

namespace nalvo::jpeg {

// In a common space of length source x target, source sample s covers [s, s + 1) x target and
// output sample k covers [k, k + 1) x source. Every output sample has two points, which coincide
// unless the resampling is FourPoint, and takes the source samples that hold them.
struct SamplingAxis {
  Resampling kind;
  uint32_t source;
  uint32_t target;

  constexpr uint32_t first(uint32_t k) const { return pointOf(k, 1); }
  constexpr uint32_t second(uint32_t k) const { return pointOf(k, 3); }

 private:
  constexpr uint32_t pointOf(uint64_t k, uint64_t quarters) const {
    constexpr int kStepBits = 16;
    switch (kind) {
      case Resampling::FourPoint:
        return static_cast<uint32_t>((k * source + quarters * source / 4) / target);
      case Resampling::Nearest:
        return static_cast<uint32_t>((k * source + source / 2) / target);
      case Resampling::Stepped:
        return static_cast<uint32_t>(k * ((uint64_t{source} << kStepBits) / target) >> kStepBits);
      default:
        return static_cast<uint32_t>(k);
    }
  }
};

// Both count source samples from the crop's corner.
constexpr SamplingAxis columnsOf(const OutputPlan& plan) {
  return {plan.resampling, plan.crop.width(), plan.placed.width};
}
constexpr SamplingAxis rowsOf(const OutputPlan& plan) {
  return {plan.resampling, plan.crop.height(), plan.placed.height};
}

}  // namespace nalvo::jpeg
