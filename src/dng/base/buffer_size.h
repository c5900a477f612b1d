// The 32-bit arithmetic that sizes every pixel buffer. A size that does not fit is an error.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "dng/base/geometry.h"
#include "dng/base/pixel_type.h"

namespace nalvo::dng {

enum class PaddingType : uint32_t { None = 0, RowsTo16Bytes = 1 };

// These return false, and leave `result` alone, when the result does not fit.
bool SafeUint32Mult(uint32_t a, uint32_t b, uint32_t* result);
NALVO_EXPORT bool SafeUint32Add(uint32_t a, uint32_t b, uint32_t* result);
bool SafeInt32Sub(int32_t a, int32_t b, int32_t* result);
// Also false for a multiple of 0.
NALVO_EXPORT bool RoundUpUint32ToMultiple(uint32_t value, uint32_t multiple, uint32_t* result);
// Rounds a count of samples up so that they fill a multiple of 16 bytes.
bool RoundUpForPixelSize(uint32_t count, uint32_t pixelSize, uint32_t* result);

// 0 when either is 0.
constexpr uint32_t SafeUint32DivideUp(uint32_t a, uint32_t b) {
  return a == 0 || b == 0 ? 0 : (a - 1) / b + 1;
}

// The product of two factors of a buffer's size; raises DngErrorCode::Overflow.
uint32_t bufferProduct(uint32_t a, uint32_t b);

// The bytes that `size` pixels of `planes` samples take.
uint32_t ComputeBufferSize(PixelType type, NalvoDngPoint size, uint32_t planes,
                           PaddingType padding);

}  // namespace nalvo::dng
