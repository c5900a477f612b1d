// The sRGB encoding and the power curves.
#include "dng/pipeline/color/gamma.h"

#include <cmath>

namespace nalvo::dng {
namespace {

constexpr double kSrgbKnee = 0.0031308;
constexpr double kSrgbToeSlope = 12.92;
constexpr double kSrgbOffset = 0.055;
constexpr double kSrgbScale = 1.055;
constexpr double kSrgbPower = 2.4;

constexpr double kToeSlopeAtZero = 32.0;

}  // namespace

double NalvoDngFunctionGammaEncode_sRGB::evaluate(double x) const {
  if (x <= kSrgbKnee) return kSrgbToeSlope * x;
  return kSrgbScale * std::pow(x, 1.0 / kSrgbPower) - kSrgbOffset;
}

double NalvoDngFunctionGammaEncode_sRGB::evaluateInverse(double y) const {
  if (y <= kSrgbKnee * kSrgbToeSlope) return y * (1.0 / kSrgbToeSlope);
  return std::pow((y + kSrgbOffset) * (1.0 / kSrgbScale), kSrgbPower);
}

// The toe ends at twice the value where a line of the starting slope would meet the curve.
PowerGamma::PowerGamma(double gamma)
    : gamma_(gamma),
      toeX_(2.0 * std::pow(kToeSlopeAtZero, 1.0 / (1.0 / gamma - 1.0))),
      toeY_(std::pow(toeX_, 1.0 / gamma)) {}

double PowerGamma::evaluate(double x) const {
  if (x > toeX_) return std::pow(x, 1.0 / gamma_);
  // A Hermite segment; the tangents are the slopes times the toe's length.
  const double startTangent = kToeSlopeAtZero * toeX_;
  const double endTangent = toeY_ / gamma_;
  const double along = x / toeX_;
  const double left = (toeX_ - x) / toeX_;
  return along * along * ((2.0 - along + left) * toeY_ - endTangent * left) +
         left * left * (startTangent * along);
}

double PowerGamma::evaluateInverse(double y) const {
  return y > 0.0 && y < toeY_ ? NalvoDng1dFunction::evaluateInverse(y) : std::pow(y, gamma_);
}

}  // namespace nalvo::dng
