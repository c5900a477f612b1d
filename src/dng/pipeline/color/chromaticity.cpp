// Conversions between the descriptions of a white.
#include "dng/pipeline/color/chromaticity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace nalvo::dng {
namespace {

// Turns a white from one description into another: chromaticity, XYZ, or temperature with tint.
// Both directions of NalvoDngTemperature work in the 1960 diagram on the same table of isotherms.
// One finds its pair of neighbours by signed distance, the other by mireds, and both blend the
// pair through BlendedIsotherm, so their results agree within the table's range. XYtoXYZ feeds the
// adaptation matrix, and weightOfLowerTemperature builds on set_xy_coord. The constant table is
// all they share, so the functions can be called in any order.
constexpr double kMiredsPerReciprocalKelvin = 1e6;
// The directions of the isotherms point to greater u and smaller v, so the negative sign makes the
// tint positive above the black body's locus. A distance of 0.01 on that side is a tint of 30.
constexpr double kTintPerUv = -3000.0;

// A point or a direction in the CIE 1960 chromaticity diagram.
struct Uv {
  double u;
  double v;

  // Divides by the length unchecked, so the vector must not be zero. Directions of isotherms start
  // with u = 1 and their blends keep u positive.
  Uv unit() const {
    const double length = std::sqrt(u * u + v * v);
    return {u / length, v / length};
  }
};

// The colours of one temperature: a line that crosses the black body's locus at `point`.
struct Isotherm {
  double mireds;
  Uv point;
  double slope;

  Uv direction() const { return Uv{1.0, slope}.unit(); }
  // Positive on the side of the lower temperatures.
  double distanceTo(Uv color) const {
    // The cross product of the unit direction and the offset from the locus. Because the direction
    // has length 1, this is a true distance, and the distances to two neighbouring isotherms can
    // be weighed against each other.
    const Uv along = direction();
    return (color.v - point.v) * along.u - (color.u - point.u) * along.v;
  }
};

// Wyszecki and Stiles, Color Science, table 1(3.11), with the misprint at 325 corrected.
constexpr std::array<Isotherm, 31> kIsotherms{{
    {0, {0.18006, 0.26352}, -0.24341},   {10, {0.18066, 0.26589}, -0.25479},
    {20, {0.18133, 0.26846}, -0.26876},  {30, {0.18208, 0.27119}, -0.28539},
    {40, {0.18293, 0.27407}, -0.30470},  {50, {0.18388, 0.27709}, -0.32675},
    {60, {0.18494, 0.28021}, -0.35156},  {70, {0.18611, 0.28342}, -0.37915},
    {80, {0.18740, 0.28668}, -0.40955},  {90, {0.18880, 0.28997}, -0.44278},
    {100, {0.19032, 0.29326}, -0.47888}, {125, {0.19462, 0.30141}, -0.58204},
    {150, {0.19962, 0.30921}, -0.70471}, {175, {0.20525, 0.31647}, -0.84901},
    {200, {0.21142, 0.32312}, -1.0182},  {225, {0.21807, 0.32909}, -1.2168},
    {250, {0.22511, 0.33439}, -1.4512},  {275, {0.23247, 0.33904}, -1.7298},
    {300, {0.24010, 0.34308}, -2.0637},  {325, {0.24792, 0.34655}, -2.4681},
    {350, {0.25591, 0.34951}, -2.9641},  {375, {0.26400, 0.35200}, -3.5814},
    {400, {0.27218, 0.35407}, -4.3633},  {425, {0.28039, 0.35577}, -5.3762},
    {450, {0.28863, 0.35714}, -6.7262},  {475, {0.29685, 0.35823}, -8.5955},
    {500, {0.30505, 0.35907}, -11.324},  {525, {0.31320, 0.35968}, -15.628},
    {550, {0.32129, 0.36011}, -23.325},  {575, {0.32931, 0.36038}, -40.770},
    {600, {0.33724, 0.36051}, -116.45},
}};

// The line between isotherm `index` and the next, of which the first has the share `weight`.
struct BlendedIsotherm {
  // Reads the entry after `index` too, so `index` may be at most 29. The weight is not clamped:
  // one outside [0, 1] extrapolates along the line through both isotherms.
  BlendedIsotherm(size_t index, double weight) {
    const Isotherm& first = kIsotherms[index];
    const Isotherm& second = kIsotherms[index + 1];
    const auto blend = [weight](double a, double b) { return a * weight + b * (1.0 - weight); };
    const auto blendUv = [&](Uv a, Uv b) { return Uv{blend(a.u, b.u), blend(a.v, b.v)}; };
    mireds = blend(first.mireds, second.mireds);
    point = blendUv(first.point, second.point);
    // A mean of two different unit vectors is shorter than 1, which would shrink every tint
    // measured along it, so it is brought back to length 1.
    direction = blendUv(first.direction(), second.direction()).unit();
  }

  double mireds;
  Uv point;
  Uv direction;
};

}  // namespace

NalvoDngXYCoord XYZtoXY(const NalvoDngVector3& xyz) {
  const double sum = xyz[0] + xyz[1] + xyz[2];
  // The comparison also fails for NaN, so such a colour gets the default white and not a NaN
  // chromaticity.
  return sum > 0.0 ? NalvoDngXYCoord{xyz[0] / sum, xyz[1] / sum} : PCStoXY();
}

NalvoDngVector3 XYtoXYZ(const NalvoDngXYCoord& xy) {
  constexpr double kLeast = 0.000001;
  constexpr double kMost = 0.999999;
  double x = std::clamp(xy.x, kLeast, kMost);
  double y = std::clamp(xy.y, kLeast, kMost);
  // Both are scaled alike, which keeps their ratio and leaves z just above 0. For example, 0.8 and
  // 0.4 sum to 1.2 and become about 0.667 and 0.333.
  if (x + y > kMost) {
    const double shrink = kMost / (x + y);
    x *= shrink;
    y *= shrink;
  }
  return {x / y, 1.0, (1.0 - x - y) / y};
}

NalvoDngMatrix3x3 MapWhiteMatrix(const NalvoDngXYCoord& from, const NalvoDngXYCoord& to) {
  constexpr double kLeastGain = 0.1;
  constexpr double kMostGain = 10.0;
  const NalvoDngMatrix3x3 toCones(0.8951, 0.2664, -0.1614,  //
                                  -0.7502, 1.7135, 0.0367,  //
                                  0.0389, -0.0685, 1.0296);
  const NalvoDngVector before = toCones * XYtoXYZ(from);
  const NalvoDngVector after = toCones * XYtoXYZ(to);
  const auto gain = [&](uint32_t cone) {
    // A cone without a positive response has no meaningful ratio, and gets the largest gain. The
    // test is negated so that NaN ends here as well.
    if (!(before[cone] > 0.0)) return kMostGain;
    return std::clamp(after[cone] / before[cone], kLeastGain, kMostGain);
  };
  // Applied from right to left: to cone responses, a gain for each cone, and back to XYZ.
  return NalvoDngMatrix3x3(Invert(toCones) * NalvoDngMatrix3x3(gain(0), gain(1), gain(2)) *
                           toCones);
}

void NalvoDngTemperature::set_xy_coord(const NalvoDngXYCoord& xy) {
  // The usual formulas 4x / (3 - 2x + 12y) and 6y / (3 - 2x + 12y), halved above and below. For x
  // = y = 1/3 the divisor is 3.1667, which gives u = 0.2105 and v = 0.3158.
  const double divisor = 1.5 - xy.x + 6.0 * xy.y;
  const Uv color{2.0 * xy.x / divisor, 3.0 * xy.y / divisor};

  // Stops at the first isotherm that the colour does not lie beyond, or at the last one. All
  // earlier ones from index 1 on then have a positive distance, which keeps the divisor of the
  // weight above 0.
  size_t next = 1;
  while (next + 1 < kIsotherms.size() && kIsotherms[next].distanceTo(color) > 0.0) ++next;
  // Zero when the colour lies beyond the last isotherm, which then counts alone and holds the
  // result at 600 mireds. Otherwise, distances of 0.003 past the 150 isotherm and 0.001 short of
  // the 175 one give a weight of 0.25, hence 168.75 mireds or about 5,926 K.
  const double overshoot = -std::min(kIsotherms[next].distanceTo(color), 0.0);
  // The first isotherm is infinitely hot, so nothing is blended with it.
  const double weight =
      next == 1 ? 0.0 : overshoot / (kIsotherms[next - 1].distanceTo(color) + overshoot);

  const BlendedIsotherm line(next - 1, weight);
  temperature = kMiredsPerReciprocalKelvin / line.mireds;
  tint = kTintPerUv * ((color.u - line.point.u) * line.direction.u +
                       (color.v - line.point.v) * line.direction.v);
}

NalvoDngXYCoord NalvoDngTemperature::get_xy_coord() const {
  // The temperature must have been set, since the initial 0 would give infinite mireds.
  const double mireds = kMiredsPerReciprocalKelvin / temperature;
  size_t next = 1;
  while (next + 1 < kIsotherms.size() && mireds >= kIsotherms[next].mireds) ++next;
  const double upper = kIsotherms[next].mireds;

  // At 6,500 K, or 153.8 mireds, the neighbours are 150 and 175 and the first weighs about 0.85.
  // Unlike set_xy_coord, this does blend with the isotherm at 0, and above 600 mireds the weight
  // turns negative and extrapolates.
  const BlendedIsotherm line(next - 1, (upper - mireds) / (upper - kIsotherms[next - 1].mireds));
  const double u = line.point.u + tint / kTintPerUv * line.direction.u;
  const double v = line.point.v + tint / kTintPerUv * line.direction.v;
  // The inverse of the formulas in set_xy_coord, again with a halved divisor.
  const double divisor = u - 4.0 * v + 2.0;
  return {1.5 * u / divisor, v / divisor};
}

double weightOfLowerTemperature(const NalvoDngXYCoord& white, double lowerKelvin,
                                double upperKelvin) {
  NalvoDngTemperature light;
  light.set_xy_coord(white);
  // These two returns also cover equal temperatures, for which the division below would be by
  // zero.
  if (light.temperature <= lowerKelvin) return 1.0;
  if (light.temperature >= upperKelvin) return 0.0;
  // With calibrations at 2,850 K and 6,500 K, a white of 5,000 K gives about 0.23, where a blend
  // linear in kelvin would give 0.41.
  return (1.0 / light.temperature - 1.0 / upperKelvin) / (1.0 / lowerKelvin - 1.0 / upperKelvin);
}

}  // namespace nalvo::dng
