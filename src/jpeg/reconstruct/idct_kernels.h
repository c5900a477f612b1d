// The vector inverse DCTs. Each takes a run of horizontal neighbours, because a vector holds one
// block in each of its 128-bit parts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/export.h"
#include "jpeg/state/block.h"

namespace nalvo::jpeg {

struct BlockRun {
  const uint8_t* rangeLimit;  // read by the wrapping kernels only
  const void* multipliers;
  const int16_t* coefficients;  // 64 for each block
  size_t count;
  SampleRows rows;
  size_t column;
};

// Kernels in 16-bit lanes: 16-bit multipliers, work values that wrap, results that saturate.
enum class SaturatingIdct : uint8_t {
  Accurate8x8,
  Reduced4x4,  // the means of 2 x 2 samples of the full transform
  Reduced2x2,  // the means of 4 x 4
  Fast8x8,     // wants multipliers that carry the AAN factors with 2 fraction bits
};

// Kernels in 32-bit lanes, whose results wrap through the range-limit table. The sizes are width
// by height. All but the reduced ones read only that many of the top-left coefficients.
enum class WrappingIdct : uint8_t {
  // With 32-bit multipliers.
  Size4x4,
  Size2x2,
  Reduced4x4,
  Reduced2x2,
  // With 16-bit multipliers.
  Size8x4,
  Size4x8,
  Size4x2,
  Size2x4,
};

void runIdct(SaturatingIdct kernel, const BlockRun& run);
void runIdct(WrappingIdct kernel, const BlockRun& run);

// One kernel of either kind as a function of its own.
template <auto kKernel>
void kernel(const BlockRun& run) {
  runIdct(kKernel, run);
}

// Real factors times 2^13, named by their value.
namespace fix {
inline constexpr int kBits = 13;
inline constexpr int16_t k1_000 = 8192;
inline constexpr int16_t k0_211 = 1730;
inline constexpr int16_t k0_299 = 2446;
inline constexpr int16_t k0_390 = 3196;
inline constexpr int16_t k0_510 = 4176;
inline constexpr int16_t k0_541 = 4433;
inline constexpr int16_t k0_601 = 4926;
inline constexpr int16_t k0_721 = 5906;
inline constexpr int16_t k0_765 = 6270;
inline constexpr int16_t k0_850 = 6967;
inline constexpr int16_t k0_900 = 7373;
inline constexpr int16_t k1_062 = 8697;
inline constexpr int16_t k1_176 = 9633;
inline constexpr int16_t k1_273 = 10426;
inline constexpr int16_t k1_452 = 11893;
inline constexpr int16_t k1_501 = 12299;
inline constexpr int16_t k1_848 = 15137;
inline constexpr int16_t k1_962 = 16069;
inline constexpr int16_t k2_000 = 16384;
inline constexpr int16_t k2_053 = 16819;
inline constexpr int16_t k2_173 = 17799;
inline constexpr int16_t k2_563 = 20995;
inline constexpr int16_t k3_073 = 25172;
inline constexpr int16_t k3_625 = 29692;
}  // namespace fix

// The saturating kernels for one block.
NALVO_EXPORT void druvj_idct_islow_neon(const int16_t* multipliers, const int16_t* coefficients,
                                        SampleRows rows, uint32_t column);
NALVO_EXPORT void druvj_idct_4x4_neon(const int16_t* multipliers, const int16_t* coefficients,
                                      SampleRows rows, uint32_t column);
NALVO_EXPORT void druvj_idct_2x2_neon(const int16_t* multipliers, const int16_t* coefficients,
                                      SampleRows rows, uint32_t column);
NALVO_EXPORT void druvj_idct_ifast_neon(const int16_t* multipliers, const int16_t* coefficients,
                                        SampleRows rows, uint32_t column);

}  // namespace nalvo::jpeg
