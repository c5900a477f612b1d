// Sorts the tone curves of ICC profiles into a few classes.
#pragma once

#include <cstdint>

#include "core/export.h"

namespace nalvo::formats::icc {

enum class CurveClass : int32_t {
  Invalid = 0,
  Named = 1,  // linear, sRGB or gamma 2.2
  Gamma = 2,
  Table = 3,
  Parametric = 4,
};

// y = (a * x + b)^g + e from x = d on, and y = c * x + f below it. The letters are the standard's.
struct TransferFn {
  float g, a, b, c, d, e, f;
};

constexpr uint32_t signatureOf(const char (&name)[5]) {
  return uint32_t(name[0]) << 24 | name[1] << 16 | name[2] << 8 | name[3];
}

// An s15Fixed16 number.
float loadFixed(const uint8_t* bytes);

}  // namespace nalvo::formats::icc

// Classifies the curve tag in `size` bytes of `data`. Where the tag has them, it also gives the
// plain gamma, the formula, and the number of bytes that the curve takes.
NALVO_EXPORT nalvo::formats::icc::CurveClass parse_gamma(float* gamma,
                                                         nalvo::formats::icc::TransferFn* formula,
                                                         uint64_t* tagLength, const uint8_t* data,
                                                         uint64_t size);

// "Almost" is generous everywhere here: it means less than 1.0 apart. Which profiles callers get a
// transform for depends on that.
NALVO_EXPORT bool color_space_almost_equal(float a, float b);
NALVO_EXPORT bool transfer_fn_almost_equal(float a, float b);

NALVO_EXPORT nalvo::formats::icc::CurveClass set_gamma_value(float gamma);
NALVO_EXPORT bool is_valid_transfer_fn(const nalvo::formats::icc::TransferFn* formula);
NALVO_EXPORT bool is_almost_srgb(const nalvo::formats::icc::TransferFn* formula);
NALVO_EXPORT bool is_almost_2dot2(const nalvo::formats::icc::TransferFn* formula);

// Allows the float after 1, which rounding may give.
NALVO_EXPORT bool is_zero_to_one(float value);
NALVO_EXPORT bool NxScalarIsNaN(float value);

// False, with `sum` untouched, for a negative `a` or a sum that does not fit.
NALVO_EXPORT bool safe_add(int64_t a, int64_t b, int64_t* sum);
