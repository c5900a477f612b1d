// The curves that turn scene light into a picture: exposure, and the default contrast.
#pragma once

#include <array>

#include "dng/pipeline/color/function_1d.h"

namespace nalvo::dng {

// Maps `black` to 0 and `white` to 1, with the corner at black rounded off by a parabola.
class NalvoDngFunctionExposureRamp final : public NalvoDng1dFunction {
 public:
  NalvoDngFunctionExposureRamp(double white, double black, double minBlack);

  double evaluate(double x) const override;

 private:
  double slope_;
  double black_;
  double radius_;
  double parabolaScale_;
};

// Darkens by a negative exposure, in stops, but keeps white at white. Any other changes nothing.
class NalvoDngFunctionExposureTone final : public NalvoDng1dFunction {
 public:
  explicit NalvoDngFunctionExposureTone(double exposure);

  double evaluate(double x) const override;

 private:
  bool isLinear_;
  // The shadows follow slope * x, and the rest a * x^2 + b * x + c.
  double slope_;
  double a_;
  double b_;
  double c_;
};

class NalvoDngToneCurveArc3Default final : public NalvoDng1dFunction,
                                           public SharedInstance<NalvoDngToneCurveArc3Default> {
 public:
  NalvoDngToneCurveArc3Default();

  double evaluate(double x) const override { return lookUp(curve_, x); }
  double evaluateInverse(double y) const override { return lookUp(inverse_, y); }

 private:
  static constexpr int kIntervals = 1024;
  using Samples = std::array<float, kIntervals + 1>;

  static double lookUp(const Samples& samples, double x);

  Samples curve_{};
  Samples inverse_{};
};

}  // namespace nalvo::dng
