// Snapping and encoding of exposure times and f-numbers.
#include "dng/container/exposure.h"

#include <cmath>
#include <optional>

namespace nalvo::dng {
namespace {

// Turns raw exposure times and f-numbers into the short fractions a camera would show, and keeps
// the plain and APEX forms in step. A time is optionally snapped to a standard speed, or rounded
// when none is close, then range-checked and encoded. The APEX value is derived from the encoded
// fraction, so both forms describe the same rounded number. The APEX setters convert back and feed
// the plain setters, but act only while the plain value is missing.
constexpr double kLongSpeeds[] = {30,  25, 20,  15,  13,  10, 8,   6,   5,   4,   3.2, 3,
                                  2.5, 2,  1.6, 1.5, 1.3, 1,  0.8, 0.7, 0.6, 0.5, 0.4, 0.3};
// As fractions of a second.
constexpr int kShortSpeeds[] = {4,    5,    6,     8,     10,    13,   15,   20,   25,   30,
                                40,   45,   50,    60,    80,    90,   100,  125,  160,  180,
                                200,  250,  320,   350,   400,   500,  640,  750,  800,  1000,
                                1250, 1500, 1600,  2000,  2500,  3000, 3200, 4000, 5000, 6000,
                                6400, 8000, 10000, 12000, 12800, 16000};

// From `shortest` seconds on, a time is `numerator` over a whole number.
struct FractionStep {
  double shortest;
  double numerator;
};
// Ordered from long to short, because the first step that a time reaches is taken. A fractional
// numerator keeps the denominator round: 0.2 over a whole number is 1 over a multiple of 5, and
// 0.01 gives multiples of 100.
constexpr FractionStep kFractionSteps[] = {
    {1.0 / 20, 1.0}, {1.0 / 130, 0.2}, {1.0 / 750, 0.1}, {1.0 / 1300, 0.02}, {1.0 / 15000, 0.01}};
constexpr double kFinestNumerator = 0.001;

// Times lie within 15 stops of a second, and f-numbers below the same bound.
constexpr double kLargestValue = 32768.0;
// APEX magnitudes stay within 15 for times and 30 for f-numbers, so scaled numerators reach at
// most 30,000,000 and fit in 32 bits.
constexpr int kApexDenominator = 1000000;

// The 2% margins of neighbouring speeds do not overlap, so at most one speed can match.
std::optional<double> findStandardSpeed(double seconds) {
  const auto isNear = [&](double speed) {
    return seconds >= speed * 0.98 && seconds <= speed * 1.02;
  };
  for (const double speed : kLongSpeeds) {
    if (isNear(speed)) return speed;
  }
  for (const int fraction : kShortSpeeds) {
    if (isNear(1.0 / fraction)) return 1.0 / fraction;
  }
  return std::nullopt;
}

double roundExposureTime(double seconds) {
  if (seconds >= 10.0) return std::floor(seconds + 0.5);
  if (seconds >= 0.5) return std::floor(seconds * 10.0 + 0.5) * 0.1;
  // For 0.0145 s the numerator is 0.2: 0.2 / 0.0145 is 13.79, which rounds to 14 and gives 1/70 s.
  const auto fractionOf = [&](double numerator) {
    return numerator / std::floor(numerator / seconds + 0.5);
  };
  for (const FractionStep& step : kFractionSteps) {
    if (seconds >= step.shortest) return fractionOf(step.numerator);
  }
  return fractionOf(kFinestNumerator);
}

// Without the decimal places that turn out to be zero.
template <typename Int>
Rational<Int> toDecimal(double value, Int denominator) {
  auto decimal = Rational<Int>::fromReal64(value, denominator);
  decimal.reduceByFactor(10);
  return decimal;
}

NalvoDngUrational encodeExposureTime(double seconds) {
  if (seconds >= 100.0) return toDecimal(seconds, 1U);
  if (seconds >= 1.0) return toDecimal(seconds, 10U);
  if (seconds <= 0.1) return {1, roundToUint32(1.0 / seconds)};
  // Between 0.1 and 1 second a unit fraction within 1% is preferred: 0.3333 becomes 1/3, while 0.3
  // matches none and becomes 3/10.
  for (uint32_t fraction = 2; fraction <= 9; ++fraction) {
    const double ratio = 1.0 / fraction / seconds;
    if (ratio >= 0.99 && ratio <= 1.01) return {1, fraction};
  }
  return toDecimal(seconds, 100U);
}

}  // namespace

double getSnapExposureTime(double seconds) {
  if (seconds <= 0.0) return 0.0;
  std::optional<double> speed = findStandardSpeed(seconds);
  // The dial's 1/30 and 1/125 are names for the powers of two 1/32 and 1/128.
  if (!speed && seconds < 0.1) {
    // 1/32 lies more than 2% below 1/30, so the first search misses it; times 16/15 it is exactly
    // 1/30. Searching unscaled first keeps a time that is already standard from being shifted.
    speed = findStandardSpeed(seconds * (seconds >= 0.01 ? 16.0 / 15.0 : 128.0 / 125.0));
  }
  return speed ? *speed : roundExposureTime(seconds);
}

NalvoDngUrational encodeFNumber(double fNumber) {
  // Precision follows size: 11.3 becomes 11, 2.83 becomes 28/10 and 0.95 becomes 95/100.
  if (fNumber > 10.0) return toDecimal(fNumber, 1U);
  return toDecimal(fNumber, fNumber < 1.0 ? 100U : 10U);
}

double getApertureValueToFNumber(double apex) { return std::exp2(apex / 2.0); }

double getFNumberToApertureValue(double fNumber) { return 2.0 * std::log2(fNumber); }

double getFNumberToApertureValue(const NalvoDngUrational& fNumber) {
  return getFNumberToApertureValue(fNumber.getReal64());
}

void Exposure::setExposureTime(double seconds, bool snapToStandard) {
  // Clearing both forms first means that a rejected time, NaN included, leaves no stale value
  // behind.
  exposureTime = {};
  shutterSpeedValue = {};
  if (snapToStandard) seconds = getSnapExposureTime(seconds);
  if (seconds >= 1.0 / kLargestValue && seconds <= kLargestValue) {
    exposureTime = encodeExposureTime(seconds);
    shutterSpeedValue = toDecimal<int32_t>(-std::log2(exposureTime.getReal64()), kApexDenominator);
  }
}

void Exposure::setFNumber(double value) {
  fNumber = {};
  apertureValue = {};
  if (value > 0.0 && value <= kLargestValue) {
    fNumber = encodeFNumber(value);
    // APEX has no form for a lens faster than f/1.
    const double apex = getFNumberToApertureValue(fNumber);
    // At f/0.95 the apex is about -0.15, so fNumber is kept while apertureValue stays 0/0.
    if (apex >= 0.0) apertureValue = toDecimal<uint32_t>(apex, kApexDenominator);
  }
}

void Exposure::setShutterSpeedValue(double apex) {
  // An apex of 5 means 1/32 s, which snaps to 1/30; shutterSpeedValue is then recomputed as about
  // 4.907 instead of staying 5. A valid plain time that arrives later replaces both.
  if (!exposureTime.isValid()) setExposureTime(std::exp2(-apex), true);
}

void Exposure::setApertureValue(double apex) {
  if (!fNumber.isValid()) setFNumber(getApertureValueToFNumber(apex));
}

}  // namespace nalvo::dng
