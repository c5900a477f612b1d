// The opcodes that change each sample on its own, against their formulas in doubles.
#include <algorithm>
#include <cmath>

#include "dng/pipeline/opcodes/stored_opcodes.h"
#include "support/simd_targets.h"

namespace nalvo::dng {
namespace {

using namespace test;

// Applies one opcode at a time to a noise image and compares it with a formula on fractions of the
// type's range. expectFormula does the scaling, clipping and comparing for most tests, and onSome
// limits a formula to the samples that someSamples selects. isAmongSome must therefore describe
// the same area as someSamples, or untouched samples would be expected to change. The types matter
// because integers and floats scale differently, and some opcodes do not take 8 bits.
constexpr int kHeight = 21;
constexpr int kWidth = 45;

// Takes a sample as a fraction of its type's range.
using Formula = std::function<double(double sample, int row, int col, uint32_t plane)>;

// Every second row from 3 and every third column from 2, of all planes but the first. The area
// passes the image's right edge.
OpcodeParameters someSamples() { return OpcodeParameters().u32({3, 2, 18, 50, 1, 7, 2, 3}); }
// There is no upper limit on the column, because the area ends at 50 and the image at 45. The
// seven planes asked for likewise exceed the three there are.
bool isAmongSome(int row, int col, uint32_t plane) {
  return row >= 3 && row < 18 && row % 2 == 1 && col % 3 == 2 && plane >= 1;
}

void expectFormula(const StoredOpcode& stored, PixelType type, const Formula& formula,
                   Stage stage = Stage::Linear, uint32_t planes = 3) {
  const double range = sampleRangeOf(type);
  const NalvoDngImage source =
      imageOf(kHeight, kWidth, planes, type,
              [&](int y, int x, uint32_t p) { return range * noiseAt(y, x, p); });
  const auto expected = [&](int row, int col, uint32_t plane) {
    const double sample = samplesOf(source)(row, col, plane) / range;
    // Results are clipped to the range for floats too, unlike in linearization.
    return range * std::clamp(formula(sample, row, col, plane), 0.0, 1.0);
  };
  const double tolerance = pixelSizeOf(type) <= 2 ? 1 : range * 1e-6;
  EXPECT_TRUE(imageMatches(applied({stored}, source, stage), expected, tolerance))
      << "opcode " << stored.id << " on type " << static_cast<int>(type);
}

Formula onSome(const Formula& formula) {
  // The formula is captured by value, because callers pass temporaries that are gone when the
  // result is called.
  return [formula](double sample, int row, int col, uint32_t plane) {
    return isAmongSome(row, col, plane) ? formula(sample, row, col, plane) : sample;
  };
}

// Without Uint8, which MapPolynomial and DeltaPerRow refuse in the tests of the opcode list.
constexpr PixelType kWideTypes[] = {PixelType::Uint16, PixelType::Uint32, PixelType::Float};
constexpr PixelType kAllTypes[] = {PixelType::Uint8, PixelType::Uint16, PixelType::Uint32,
                                   PixelType::Float};

TEST(MapTable, RepeatsItsLastEntry) {
  // Samples run from 0 to 4 but the table has three entries, so 3 and 4 both become 90.
  const NalvoDngImage source = imageOf(kHeight, kWidth, 3, PixelType::Uint16, noiseBelow(5));
  const StoredOpcode table = opcode(OpcodeId::MapTable, someSamples().u32({3}).u16({70, 80, 90}));
  EXPECT_TRUE(imageMatches(applied({table}, source), [&](int row, int col, uint32_t plane) {
    const double sample = samplesOf(source)(row, col, plane);
    return isAmongSome(row, col, plane) ? 70 + 10 * std::min(sample, 2.0) : sample;
  }));
}

TEST(MapPolynomial, TakesRawValuesInTheFirstListAndFractionsLater) {
  forEachSimdTarget([] {
    for (const PixelType type : kWideTypes) {
      const double range = sampleRangeOf(type);
      // In the raw list the polynomial sees v = range * x, so -range / 8 + v / 2 + v * v / range
      // equals range * (-0.125 + x / 2 + x * x). It is below 0 at x = 0 and above 1 at x = 1,
      // which tests both clips.
      expectFormula(
          opcode(OpcodeId::MapPolynomial, someSamples().u32({2}).f64({-range / 8, 0.5, 1 / range})),
          type, onSome([](double x, int, int, int) { return -0.125 + 0.5 * x + x * x; }),
          Stage::Raw);
      // A degree of 6 is followed by seven coefficients, here applied to fractions without any
      // scaling by the range.
      expectFormula(
          opcode(OpcodeId::MapPolynomial,
                 everySample(kHeight, kWidth).u32({6}).f64({0.1, 0, 0.5, 0, 0, -0.2, 0.9})),
          type,
          [](double x, int, int, int) { return 0.1 + x * x / 2 + (0.9 * x - 0.2) * pow(x, 5); },
          Stage::Linear, 1);
    }
  });
}

TEST(LineOpcodes, GiveEachSelectedLineItsValue) {
  for (const PixelType type : kWideTypes) {
    const auto lines = [&](OpcodeId id, uint32_t count, double unit) {
      std::vector<float> values;
      // Subtracting 2.0 moves the unsigned index to double, so the first two values are negative
      // instead of wrapping.
      for (uint32_t i = 0; i < count; ++i) values.push_back(static_cast<float>((i - 2.0) * unit));
      return opcode(id, someSamples().u32({count}).f32(values));
    };
    const double step = sampleRangeOf(type) / 32;
    // Row 3 has the first value, -2 units, and row 17 the eighth, 5 units.
    const auto ofRow = [](int row) { return (row - 3) / 2 - 2; };
    const auto ofCol = [](int col) { return (col - 2) / 3 - 2; };
    expectFormula(lines(OpcodeId::DeltaPerRow, 8, step), type,
                  onSome([&](double x, int row, int, int) { return x + ofRow(row) / 32.0; }));
    // The area up to column 50 selects 16 columns and needs 16 values, though the last one, column
    // 47, is outside the image.
    expectFormula(lines(OpcodeId::DeltaPerColumn, 16, step), type,
                  onSome([&](double x, int, int col, int) { return x + ofCol(col) / 32.0; }));
    expectFormula(lines(OpcodeId::ScalePerRow, 8, 0.25), type,
                  onSome([&](double x, int row, int, int) { return x * ofRow(row) / 4; }));
    expectFormula(lines(OpcodeId::ScalePerColumn, 16, 0.25), type,
                  onSome([&](double x, int, int col, int) { return x * ofCol(col) / 4; }));
  }
}

TEST(GainMap, InterpolatesItsGridAndHoldsItsEdges) {
  // Three rows of four points with two planes, the second of which also serves the third.
  const auto gain = [](int row, int col, uint32_t plane) {
    return static_cast<float>(0.5 + noiseAt(std::min(row, 2), std::min(col, 3), plane));
  };
  std::vector<float> gains;
  // The plane varies fastest, then the column: i = 13 is row 1, column 2, plane 1.
  for (int i = 0; i < 3 * 4 * 2; ++i) gains.push_back(gain(i / 8, i / 2 % 4, i % 2));
  const StoredOpcode map = opcode(
      OpcodeId::GainMap, someSamples().u32({3, 4}).f64({0.2, 0.25, 0.3, 0.1}).u32({2}).f32(gains));
  const auto formula = [&](double sample, int row, int col, uint32_t) {
    // Pixel centres are placed as fractions of the image, then in grid steps: row 9 gives (9.5 /
    // 21 - 0.3) / 0.2 = 0.76, between grid rows 0 and 1. Row 17 is clamped to 2, and gain then
    // repeats the last grid row for v + 1.
    const double v = std::clamp(((row + 0.5) / kHeight - 0.3) / 0.2, 0.0, 2.0);
    const double h = std::clamp(((col + 0.5) / kWidth - 0.1) / 0.25, 0.0, 3.0);
    const auto along = [&](int y) {
      // Map planes count from the image's first plane, not from the area's, so image plane 1 takes
      // map plane 1, and plane 2 repeats it.
      return std::lerp(double{gain(y, h, 1)}, double{gain(y, h + 1, 1)}, h - std::floor(h));
    };
    return sample * std::lerp(along(v), along(v + 1), v - std::floor(v));
  };
  for (const PixelType type : kAllTypes) expectFormula(map, type, onSome(formula));

  // With a single point there is nothing to interpolate, so a spacing of 0 or NAN must be
  // accepted.
  const StoredOpcode single = opcode(
      OpcodeId::GainMap, everySample(99, 99).u32({1, 1}).f64({0, NAN, 7, 7}).u32({1}).f32({0.5F}));
  expectFormula(single, PixelType::Uint16, [](double x, int, int, int) { return x / 2; });
}

TEST(Vignette, GrowsWithTheDistanceFromTheOpticalCentre) {
  const StoredOpcode vignette = opcode(
      OpcodeId::FixVignetteRadial, OpcodeParameters().f64({0.4, -0.3, 0.2, 0.1, 0.5, 0.25, 0.75}));
  for (const PixelType type : kAllTypes) {
    expectFormula(vignette, type, [](double sample, int row, int col, uint32_t) {
      // The centre is stored with the horizontal fraction first. Distances run from pixel corners,
      // without the half pixel of the gain map, and are divided by the one to the farthest corner,
      // so q reaches 1 there and the gain 1.9.
      const double q = pow(std::hypot(row - 0.75 * kHeight, col - 0.25 * kWidth) /
                               std::hypot(0.75 * kHeight, 0.75 * kWidth),
                           2);
      return sample *
             (1 + 0.4 * q - 0.3 * q * q + 0.2 * pow(q, 3) + 0.1 * pow(q, 4) + pow(q, 5) / 2);
    });
  }
}

}  // namespace
}  // namespace nalvo::dng
