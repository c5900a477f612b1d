// The classifier of 'curv' and 'para' tags.
#include "formats/icc/curves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/bytes.h"

using namespace nalvo;
using namespace nalvo::formats::icc;

// Sorts a tone curve tag into a CurveClass, by which the acceptance rule decides whether to keep a
// profile. parse_gamma() checks that the header is there and hands a 'curv' tag to parseTable()
// and a 'para' tag to parseFormula(), which compare the length that the tag claims with the size
// before they read its values. Tables are matched by a few entries, single exponents go through
// set_gamma_value(), and formulas are brought to one seven-term form, validated and then compared
// with known curves. No state is kept between calls.
float nalvo::formats::icc::loadFixed(const uint8_t* bytes) {
  // The bytes are signed 16.16 fixed point: 0x00018000 is 98304, and 98304 / 65536 gives 1.5.
  return static_cast<float>(static_cast<int32_t>(loadBe32(bytes))) / 65536;
}

namespace {

constexpr uint32_t kCurveHeaderSize = 12;
constexpr uint16_t kTableTop = 65535;
constexpr float kDisplayGamma = 2.2F;
constexpr TransferFn kSrgb{2.4F, 0.94786733F, 0.052132703F, 0.07739938F, 0.04045F, 0, 0};

// The sRGB curve is recognised by a few entries of the table sizes that profiles commonly have.
struct SrgbTable {
  struct Probe {
    uint32_t index;
    uint16_t value;
  };
  uint32_t size;
  std::array<Probe, 3> probes;
};

constexpr SrgbTable kSrgbTables[] = {
    {26, {{{6, 3062}, {12, 12824}, {18, 31237}}}},
    {1024, {{{257, 3366}, {513, 14116}, {768, 34318}}}},
    {4096, {{{515, 950}, {1025, 3342}, {2051, 14079}}}},
};

bool isNamedTable(const uint8_t* entries, uint32_t count) {
  const auto entry = [entries](size_t index) { return loadBe16(entries + index * 2); };
  if (entry(0) != 0 || entry(count - 1) != kTableTop) return false;
  // With both ends fixed, two entries make the straight line from 0 to 1, which is the identity.
  if (count == 2) return true;
  return std::ranges::any_of(kSrgbTables, [&](const SrgbTable& table) {
    return table.size == count && std::ranges::all_of(table.probes, [&](SrgbTable::Probe probe) {
             return entry(probe.index) == probe.value;
           });
  });
}

CurveClass parseTable(float& gamma, uint64_t& tagLength, const uint8_t* data, uint64_t size) {
  const uint32_t count = loadBe32(data + 8);
  int64_t length = 0;
  if (!safe_add(kCurveHeaderSize, int64_t{count} * 2, &length)) return CurveClass::Invalid;
  // Stored before the check, so the caller learns the claimed length even of a tag that is cut
  // short. A count of 1024 gives 12 + 2048 = 2060 bytes.
  tagLength = length;
  if (tagLength > size) return CurveClass::Invalid;

  const uint8_t* entries = data + kCurveHeaderSize;
  // In ICC an empty table stands for the identity.
  if (count == 0) return CurveClass::Named;
  if (count > 1) return isNamedTable(entries, count) ? CurveClass::Named : CurveClass::Table;
  // A single entry is an exponent in 8.8 fixed point: 0x0180 is 384, and 384 / 256 gives 1.5.
  gamma = static_cast<float>(loadBe16(entries)) / 256;
  return set_gamma_value(gamma);
}

// Function types 1 to 4, all brought to the form of type 4.
TransferFn readFormula(uint32_t type, const uint8_t* parameters) {
  const auto at = [parameters](size_t index) { return loadFixed(parameters + index * 4); };
  const float g = at(0);
  const float a = at(1);
  const float b = at(2);
  // The power part starts where its base a * x + b reaches zero: a = 2 and b = -1 give 0.5. If a
  // is zero the quotient is infinite or NaN, and is_valid_transfer_fn() rejects it.
  if (type == 1) return {g, a, b, 0, -b / a, 0, 0};
  // The fourth parameter is an offset to both parts of the curve, so it fills both e and f.
  if (type == 2) return {g, a, b, 0, -b / a, at(3), at(3)};
  if (type == 3) return {g, a, b, at(3), at(4), 0, 0};
  return {g, a, b, at(3), at(4), at(5), at(6)};
}

CurveClass parseFormula(float& gamma, TransferFn& formula, uint64_t& tagLength, const uint8_t* data,
                        uint64_t size) {
  constexpr std::array<uint32_t, 5> kParameterCounts{1, 3, 4, 5, 7};
  const uint32_t type = loadBe16(data + 8);
  if (type >= kParameterCounts.size()) return CurveClass::Invalid;
  tagLength = kCurveHeaderSize + kParameterCounts[type] * 4;
  if (tagLength > size) return CurveClass::Invalid;

  if (type == 0) {
    gamma = loadFixed(data + kCurveHeaderSize);
    return set_gamma_value(gamma);
  }
  formula = readFormula(type, data + kCurveHeaderSize);
  if (!is_valid_transfer_fn(&formula)) return CurveClass::Invalid;
  const bool named = is_almost_srgb(&formula) || is_almost_2dot2(&formula);
  return named ? CurveClass::Named : CurveClass::Parametric;
}

}  // namespace

CurveClass parse_gamma(float* gamma, TransferFn* formula, uint64_t* tagLength, const uint8_t* data,
                       uint64_t size) {
  // Both parsers read a field that ends at byte 12 before they check any length themselves.
  if (size < kCurveHeaderSize) return CurveClass::Invalid;
  switch (loadBe32(data)) {
    case signatureOf("curv"):
      return parseTable(*gamma, *tagLength, data, size);
    case signatureOf("para"):
      return parseFormula(*gamma, *formula, *tagLength, data, size);
    default:
      return CurveClass::Invalid;
  }
}

bool color_space_almost_equal(float a, float b) { return std::fabs(a - b) < 1; }

bool transfer_fn_almost_equal(float a, float b) { return color_space_almost_equal(a, b); }

CurveClass set_gamma_value(float gamma) {
  if (color_space_almost_equal(gamma, kDisplayGamma) || color_space_almost_equal(gamma, 1)) {
    return CurveClass::Named;
  }
  return color_space_almost_equal(gamma, 0) ? CurveClass::Invalid : CurveClass::Gamma;
}

bool is_valid_transfer_fn(const TransferFn* formula) {
  const auto [g, a, b, c, d, e, f] = *formula;
  if (std::ranges::any_of(std::array{g, a, b, c, d, e, f}, NxScalarIsNaN)) return false;
  if (!is_zero_to_one(d) || g < 0 || a < 0 || c < 0) return false;

  // The curve must rise somewhere.
  const bool powerIsFlat = g == 0 || a == 0;
  const bool lineIsFlat = c == 0;
  // At d = 0 the line covers nothing, and at d = 1 the power part covers no more than the end
  // point, so the other part has to rise. When both are flat, d does not matter.
  return !(powerIsFlat && (d == 0 || lineIsFlat)) && !(lineIsFlat && d >= 1);
}

bool is_almost_srgb(const TransferFn* formula) {
  using F = TransferFn;
  return std::ranges::all_of(
      std::array{&F::g, &F::a, &F::b, &F::c, &F::d, &F::e, &F::f},
      [formula](float F::*term) { return transfer_fn_almost_equal(formula->*term, kSrgb.*term); });
}

bool is_almost_2dot2(const TransferFn* formula) {
  return transfer_fn_almost_equal(formula->a, 1) && transfer_fn_almost_equal(formula->b, 0) &&
         transfer_fn_almost_equal(formula->e, 0) &&
         transfer_fn_almost_equal(formula->g, kDisplayGamma) && formula->d <= 0;
}

bool is_zero_to_one(float value) {
  // The margin admits a value that rounding has put just above 1. NaN fails both comparisons.
  return value >= 0 && value <= 1 + std::numeric_limits<float>::epsilon();
}

bool NxScalarIsNaN(float value) { return std::isnan(value); }

bool safe_add(int64_t a, int64_t b, int64_t* sum) {
  // Comparing b with the room left above a avoids signed overflow, which is undefined. Refusing a
  // negative a first keeps the subtraction itself from overflowing.
  if (a < 0 || b > INT64_MAX - a) return false;
  *sum = a + b;
  return true;
}
