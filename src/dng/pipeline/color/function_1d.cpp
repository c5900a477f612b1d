// The default inverse, and the filling and reading of tables.
#include "dng/pipeline/color/function_1d.h"

#include <algorithm>
#include <cmath>

#include "dng/base/area_kernels.h"
#include "dng/base/errors.h"
#include "dng/base/rounding.h"

namespace nalvo::dng {
namespace {

// A subsampled table is still evaluated at this many even steps along each axis.
constexpr uint32_t kSubSampleSteps = 256;

}  // namespace

// Draws a line through the last two probes and moves to where it reaches y. For x squared and y =
// 0.25, the probes after 0 and 1 are 0.25 and 0.4, closing in on 0.5. Clipping keeps each probe
// where the function is defined.
double NalvoDng1dFunction::evaluateInverse(double y) const {
  constexpr int kMaxSecants = 30;
  constexpr double kFlat = 1e-10;
  struct Probe {
    double x;
    double y;
  };
  Probe older{0.0, evaluate(0.0)};
  Probe newer{1.0, evaluate(1.0)};
  // Ends when two successive results are nearly equal, which is both the sign of convergence and
  // the guard against dividing by zero. A function with equal values at 0 and 1 therefore gives 1
  // at once.
  for (int i = 0; i < kMaxSecants && !(std::abs(newer.y - older.y) < kFlat); ++i) {
    const double x =
        clipToUnit(newer.x + (y - newer.y) * (newer.x - older.x) / (newer.y - older.y));
    older = newer;
    newer = {x, evaluate(x)};
  }
  return newer.x;
}

double NalvoDng1dConcatenate::evaluate(double x) const {
  return second_.evaluate(clipToUnit(first_.evaluate(x)));
}

void NalvoDng1dTable::initialize(const NalvoDng1dFunction& function, bool subSample) {
  samples_.assign(size_t{intervals_} + 2, 0.0F);
  if (subSample) {
    samples_[0] = static_cast<float>(function.evaluate(0.0));
    samples_[intervals_] = static_cast<float>(function.evaluate(1.0));
    // The floor of 1 keeps a function with a small range from being split for rises that hardly
    // matter. With a range of 1 or less, the limit is 1/256.
    const float rise = std::max(std::abs(samples_[intervals_] - samples_[0]), 1.0F);
    subdivide(function, 0, intervals_, rise / kSubSampleSteps);
  } else {
    const double step = 1.0 / intervals_;
    for (uint32_t i = 0; i <= intervals_; ++i) {
      samples_[i] = static_cast<float>(function.evaluate(i * step));
    }
  }
  samples_.back() = samples_[intervals_];
}

// Expects the samples at both ends to be set, and fills those between them. The halves share the
// middle sample, which is why it is evaluated before the recursion.
void NalvoDng1dTable::subdivide(const NalvoDng1dFunction& function, uint32_t lower, uint32_t upper,
                                float maxRise) {
  const uint32_t length = upper - lower;
  if (length < 2) return;
  const double rise = double{samples_[upper]} - samples_[lower];
  // With 4,096 intervals, a stretch longer than 16 is split however flat it looks, so a bump
  // between equal ends is less easily missed. With fewer than 256 intervals the quotient is 0 and
  // every sample is evaluated.
  if (length > intervals_ / kSubSampleSteps || std::abs(rise) > maxRise) {
    const uint32_t middle = lower + length / 2;
    // The factor 1.0 makes this a floating-point division; in integers it would give 0.
    samples_[middle] = static_cast<float>(function.evaluate(1.0 * middle / intervals_));
    subdivide(function, lower, middle, maxRise);
    subdivide(function, middle, upper, maxRise);
    return;
  }
  double value = samples_[lower];
  for (uint32_t i = lower + 1; i < upper; ++i) {
    value += rise / length;
    samples_[i] = static_cast<float>(value);
  }
}

float NalvoDng1dTable::interpolate(float x) const {
  const float position = static_cast<float>(intervals_) * x;
  // Written as a negation so that NaN raises too, before it can be cast to an index.
  if (!(position > -1.0F && position < static_cast<float>(intervals_ + 1))) {
    Throw_dng_error(DngErrorCode::Unknown, nullptr,
                    "NalvoDng1dTable::interpolate parameter out of range");
  }
  // The cast truncates towards 0, so a position of -0.5 uses index 0 with a fraction of -0.5 and
  // extends the first interval. Past the end, the repeated last sample gives a constant.
  const auto index = static_cast<int32_t>(position);
  const float fraction = position - static_cast<float>(index);
  return (1.0F - fraction) * samples_[index] + fraction * samples_[index + 1];
}

void NalvoDng1dTable::expand16(uint16_t* table) const {
  constexpr double kRange = kSampleRange<uint16_t>;
  const double step = intervals_ / kRange;
  double fraction = 0.0;
  uint32_t index = 0;
  for (size_t i = 0; i < kUint16Values; ++i) {
    // The half makes the truncating cast below round to the nearest value.
    const double base = kRange * samples_[index] + 0.5;
    const double slope = kRange * (double{samples_[index + 1]} - samples_[index]);
    table[i] = static_cast<uint16_t>(saturate<int32_t>(slope * fraction + base));
    fraction += step;
    // The index moves by at most one interval for each entry, so the table may have no more than
    // 65,535 intervals. At the end it stays where index + 1 is still a sample, even if rounding
    // errors push the fraction past 1.
    if (fraction > 1.0 && index < intervals_) {
      ++index;
      fraction -= 1.0;
    }
  }
}

}  // namespace nalvo::dng
