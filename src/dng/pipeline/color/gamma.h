// The encodings that take linear values to those of an output space.
#pragma once

#include "dng/pipeline/color/function_1d.h"

namespace nalvo::dng {

class NalvoDngFunctionGammaEncode_sRGB final
    : public NalvoDng1dFunction,
      public SharedInstance<NalvoDngFunctionGammaEncode_sRGB> {
 public:
  double evaluate(double x) const override;
  double evaluateInverse(double y) const override;
};

// A power curve whose infinite slope at 0 is replaced by a cubic toe.
class PowerGamma : public NalvoDng1dFunction {
 public:
  explicit PowerGamma(double gamma);

  double evaluate(double x) const override;
  double evaluateInverse(double y) const override;

 private:
  double gamma_;
  // Where the toe meets the power curve.
  double toeX_;
  double toeY_;
};

struct NalvoDngFunctionGammaEncode_1_8 final : PowerGamma,
                                               SharedInstance<NalvoDngFunctionGammaEncode_1_8> {
  static constexpr double kGamma = 1.8;
  NalvoDngFunctionGammaEncode_1_8() : PowerGamma(kGamma) {}
};

struct NalvoDngFunctionGammaEncode_2_2 final : PowerGamma,
                                               SharedInstance<NalvoDngFunctionGammaEncode_2_2> {
  static constexpr double kGamma = 2.2;
  NalvoDngFunctionGammaEncode_2_2() : PowerGamma(kGamma) {}
};

}  // namespace nalvo::dng
