// Loops over areas of samples: conversion to and from floats, tables, polynomials and byte swaps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/export.h"
#include "dng/base/pixel_buffer.h"

namespace nalvo::dng {

inline constexpr size_t kUint16Values = 65536;

struct AreaCounts {
  uint32_t rows = 1;
  uint32_t cols = 1;
  uint32_t planes = 1;
};

// Clips to [0, 1]; a NaN gives 0.
template <typename Real>
constexpr Real clipToUnit(Real value) {
  return value > 0 ? std::min(value, Real{1}) : Real{0};
}

// Divides by `pixelRange`.
void DoCopyArea16_R32(const uint16_t* source, float* destination, AreaCounts counts,
                      SampleSteps sourceSteps, SampleSteps destinationSteps, uint32_t pixelRange);
// These clip to [0, 1], multiply by `pixelRange` and round.
void DoCopyAreaR32_16(const float* source, uint16_t* destination, AreaCounts counts,
                      SampleSteps sourceSteps, SampleSteps destinationSteps, uint32_t pixelRange);
void DoCopyAreaR32_8(const float* source, uint8_t* destination, AreaCounts counts,
                     SampleSteps sourceSteps, SampleSteps destinationSteps, uint32_t pixelRange);

// Replaces each sample by its entry in a table of 65,536.
void doMapArea16(uint16_t* data, AreaCounts counts, SampleSteps steps, const uint16_t* table);

// The polynomial kernels visit every rowPitch-th of `rows` rows, `rowStride` samples apart, and
// every colPitch-th of `cols` columns. Samples count as values in [0, 1] and results are clipped to
// that range, a NaN giving 1. There are degree + 1 coefficients, the constant first.
void doMapPoly16(uint16_t* data, ptrdiff_t rowStride, uint32_t rows, uint32_t cols,
                 uint32_t rowPitch, uint32_t colPitch, const float* coefficients, uint32_t degree,
                 uint32_t firstPlane, uint32_t planes, uint32_t planesPerPixel);
// For one plane, through a work row of `cols` floats.
NALVO_EXPORT void doMapPoly16(uint16_t* data, float* workRow, ptrdiff_t rowStride, uint32_t rows,
                              uint32_t cols, uint32_t rowPitch, uint32_t colPitch,
                              const float* coefficients, uint32_t degree);
NALVO_EXPORT void doMapPoly32(float* data, ptrdiff_t rowStride, uint32_t rows, uint32_t cols,
                              uint32_t rowPitch, uint32_t colPitch, const float* coefficients,
                              uint32_t degree);

void doSwapBytes16(uint16_t* data, size_t count);
void doSwapBytes32(uint32_t* data, size_t count);

}  // namespace nalvo::dng
