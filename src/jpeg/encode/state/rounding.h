// Rounding of the encoder's sizes and constants.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/export.h"

namespace nalvo::encode {

// A positive constant in fixed point, rounded to the nearest.
constexpr int32_t toFixedPoint(double value, int fractionBits) {
  return (static_cast<int32_t>(value * (2 << fractionBits)) + 1) / 2;
}

// The least multiple of `multiple` that is not below `value`; 0 for a multiple of 0.
NALVO_EXPORT uint32_t njpeg_round_up(uint32_t value, uint32_t multiple);
NALVO_EXPORT int64_t druv_jround_up(int64_t value, int64_t multiple);

// The same for a power of two, under both of its names.
NALVO_EXPORT size_t en_round_up_pow2(size_t value, size_t alignment);
NALVO_EXPORT size_t njpeg_round_up_pow2(size_t value, size_t alignment);

// The position of the highest set bit, counted from 1; 0 for 0.
NALVO_EXPORT int flss(uint16_t value);

}  // namespace nalvo::encode
