// The exposure curves, and the default tone curve as a monotone cubic through its fixed points.
#include "dng/pipeline/color/tone_curves.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dng/base/rounding.h"

namespace nalvo::dng {
namespace {

// The default curve at 0, 1/16, ..., 1.
constexpr std::array kCurveBySixteenths{0.00000, 0.10433, 0.25961, 0.40389, 0.52069, 0.61436,
                                        0.69035, 0.75289, 0.80486, 0.84825, 0.88453, 0.91478,
                                        0.93986, 0.96042, 0.97702, 0.99009, 1.00000};
// Where it reaches 1/16, 2/16, ..., 15/16.
constexpr std::array kInverseBySixteenths{0.04292, 0.07152, 0.09710, 0.12122, 0.14652,
                                          0.17393, 0.20412, 0.23787, 0.27623, 0.32053,
                                          0.37242, 0.43434, 0.51023, 0.60748, 0.74360};
// Its toe, at 1/1024, 2/1024 and 3/1024.
constexpr std::array kToe{0.00078, 0.00160, 0.00242};

// A piecewise cubic through all the fixed points, used only to fill the tables of
// `NalvoDngToneCurveArc3Default`. Both x and y must rise strictly from knot to knot, as the slopes
// divide by both differences and the inverse searches by y.
class DefaultCurveSpline {
 public:
  DefaultCurveSpline() {
    Knot* next = knots_.data();
    for (size_t i = 0; i < kCurveBySixteenths.size(); ++i) {
      *next++ = {i / 16.0, kCurveBySixteenths[i]};
    }
    for (size_t i = 0; i < kInverseBySixteenths.size(); ++i) {
      *next++ = {kInverseBySixteenths[i], (i + 1) / 16.0};
    }
    for (size_t i = 0; i < kToe.size(); ++i) *next++ = {(i + 1) / 1024.0, kToe[i]};
    // The three groups of points interleave, and slopes and segment search both work on
    // neighbours, so sorting has to come before `chooseSlopes`.
    std::sort(knots_.begin(), knots_.end(), [](const Knot& a, const Knot& b) { return a.x < b.x; });
    chooseSlopes();
  }

  double at(double x) const { return segmentAt(segmentOf(&Knot::x, x), x); }

  double inverseAt(double y) const {
    // No segment is wider than 1/16, so 30 halvings leave an error below 1e-10, far finer than the
    // floats the result is stored in.
    constexpr int kBisections = 30;
    // The knots are sorted by x, but y rises with them, so the same search works on either axis.
    const size_t segment = segmentOf(&Knot::y, y);
    double low = knots_[segment].x;
    double high = knots_[segment + 1].x;
    for (int i = 0; i < kBisections; ++i) {
      const double middle = (low + high) / 2;
      (segmentAt(segment, middle) <= y ? low : high) = middle;
    }
    return low;
  }

 private:
  struct Knot {
    double x = 0.0;
    double y = 0.0;
    double slope = 0.0;
  };

  double lengthOf(size_t segment) const { return knots_[segment + 1].x - knots_[segment].x; }
  double chordOf(size_t segment) const {
    return (knots_[segment + 1].y - knots_[segment].y) / lengthOf(segment);
  }

  // A weighted harmonic mean of the two chords never passes three times either, which is what
  // keeps a cubic monotone.
  void chooseSlopes() {
    // An end knot has a chord on one side only and takes its slope.
    knots_.front().slope = chordOf(0);
    knots_.back().slope = chordOf(knots_.size() - 2);
    for (size_t i = 1; i + 1 < knots_.size(); ++i) {
      // With equal lengths this is the plain harmonic mean: chords of 1 and 3 give a slope of 1.5.
      // With unequal lengths the chord of the shorter segment weighs more.
      const double before = lengthOf(i - 1) + 2 * lengthOf(i);
      const double after = 2 * lengthOf(i - 1) + lengthOf(i);
      knots_[i].slope = (before + after) / (before / chordOf(i - 1) + after / chordOf(i));
    }
  }

  // Stops at the last segment, so `segment + 1` is a knot even for a value of 1 or above. A value
  // below the first knot gets segment 0.
  size_t segmentOf(double Knot::*axis, double value) const {
    size_t segment = 0;
    while (segment + 2 < knots_.size() && knots_[segment + 1].*axis <= value) ++segment;
    return segment;
  }

  double segmentAt(size_t segment, double x) const {
    const Knot& from = knots_[segment];
    const Knot& to = knots_[segment + 1];
    const double chord = chordOf(segment);
    const double along = (x - from.x) / lengthOf(segment);
    const double bend = (1 - along) * (from.slope - chord) - along * (to.slope - chord);
    // The chord plus a correction that vanishes at both ends, so the knots are met exactly. At
    // `along` = 0 the derivative is `from.slope` and at 1 it is `to.slope`, which joins segments
    // without a kink.
    return from.y + (x - from.x) * (chord + (1 - along) * bend);
  }

  std::array<Knot, kCurveBySixteenths.size() + kInverseBySixteenths.size() + kToe.size()> knots_;
};

// Limits the rounded corner in output units; dividing by the slope turns it into a distance in x.
constexpr double kMaxRampCorner = 1.0 / 16.0;
constexpr double kEndOfShadows = 0.25;

}  // namespace

// `white` must lie above `black`. The scale makes the parabola meet the line in value and slope at
// `black + radius`: white 1, black 0.2 and minBlack 0.02 give slope 1.25, radius 0.01 and scale
// 31.25, and at 0.21 both yield 0.0125. The initializers build on one another, so the members must
// stay declared in this order.
NalvoDngFunctionExposureRamp::NalvoDngFunctionExposureRamp(double white, double black,
                                                           double minBlack)
    : slope_(1.0 / (white - black)),
      black_(black),
      radius_(std::min(minBlack * 0.5, kMaxRampCorner / slope_)),
      parabolaScale_(radius_ > 0.0 ? slope_ / (4.0 * radius_) : 0.0) {}

double NalvoDngFunctionExposureRamp::evaluate(double x) const {
  // With a radius of 0 these two tests cover every x, and the parabola is never reached.
  if (x <= black_ - radius_) return 0.0;
  if (x >= black_ + radius_) return std::min((x - black_) * slope_, 1.0);
  const double intoCorner = x - (black_ - radius_);
  return parabolaScale_ * intoCorner * intoCorner;
}

// The parabola leaves the shadows' line without a kink and ends at (1, 1).
NalvoDngFunctionExposureTone::NalvoDngFunctionExposureTone(double exposure)
    : isLinear_(exposure >= 0.0),
      slope_(std::exp2(std::min(exposure, 0.0))),
      a_((1.0 - slope_) * (16.0 / 9.0)),
      b_(slope_ - a_ / 2.0),
      c_(1.0 - a_ - b_) {}

double NalvoDngFunctionExposureTone::evaluate(double x) const {
  if (isLinear_) return x;
  // For an exposure of -1 the slope is 0.5, a is 0.889, and b and c are both 0.056. At 0.25 both
  // branches then give 0.125, and at 1 the parabola gives 1.
  return x <= kEndOfShadows ? slope_ * x : (a_ * x + b_) * x + c_;
}

NalvoDngToneCurveArc3Default::NalvoDngToneCurveArc3Default() {
  const DefaultCurveSpline spline;
  for (int i = 0; i <= kIntervals; ++i) {
    curve_[i] = static_cast<float>(spline.at(1.0 * i / kIntervals));
    inverse_[i] = static_cast<float>(spline.inverseAt(1.0 * i / kIntervals));
  }
}

double NalvoDngToneCurveArc3Default::lookUp(const Samples& samples, double x) {
  const float position = static_cast<float>(x) * kIntervals;
  // The index stops one short of the end so that `index + 1` exists. At x = 1 it is 1023 with a
  // fraction of 1, which yields the last sample exactly.
  const int32_t index = std::clamp(saturate<int32_t>(position), 0, kIntervals - 1);
  const float fraction = position - static_cast<float>(index);
  return (1.0F - fraction) * samples[index] + fraction * samples[index + 1];
}

}  // namespace nalvo::dng
