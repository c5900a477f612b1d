// One 8 x 8 block of coefficients, and what it takes to turn a component's blocks into samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "jpeg/state/range_limit.h"

namespace nalvo::jpeg {

inline constexpr uint32_t kBlockSide = 8;
inline constexpr uint32_t kBlockArea = kBlockSide * kBlockSide;
inline constexpr uint32_t kMaxComponents = 4;
inline constexpr uint32_t kMaxSamplingFactor = 4;

// Quantised coefficients in natural (row-major) order.
using Block = std::array<int16_t, kBlockArea>;

// The rows of one component, and one such list for each component of the frame.
using SampleRows = uint8_t* const*;
using ComponentRows = const SampleRows*;

// The signature of every exported inverse DCT. `multipliers` is the 16-bit or the 32-bit table,
// whichever that transform reads; sample (r, c) goes to rows[r][column + c].
using IDct = void(const uint8_t* rangeLimit, const void* multipliers, const int16_t* coefficients,
                  SampleRows rows, uint32_t column);
using IDctFunc = IDct*;

// A component's dequantisation table, kept in both widths so that any transform can serve it.
struct Multipliers {
  std::array<int16_t, kBlockArea> narrow{};
  std::array<int32_t, kBlockArea> wide{};
};

// The inverse DCT of one component at the scale of the decode.
struct ComponentTransform {
  using RunFunc = void (*)(const ComponentTransform& transform, const Block* blocks, size_t count,
                           SampleRows rows, size_t column);

  Multipliers multipliers;
  const uint8_t* rangeLimit = kRangeLimit.forIdct();
  RunFunc runFunc = nullptr;
  uint32_t blockWidth = kBlockSide;  // samples that one block yields
  uint32_t blockHeight = kBlockSide;

  // Transforms `count` horizontal neighbours into rows[0 .. blockHeight), from `column` on.
  // Longer runs are cheaper: a vector holds several blocks at once.
  void run(const Block* blocks, size_t count, SampleRows rows, size_t column) const {
    runFunc(*this, blocks, count, rows, column);
  }

  // The mean sample of a block, from its DC coefficient alone.
  uint8_t dcSample(int16_t dc) const {
    const uint32_t value = static_cast<uint32_t>(dc) * static_cast<uint32_t>(multipliers.wide[0]);
    return rangeLimit[((value + 4) >> 3) & kRangeMask];
  }
};

}  // namespace nalvo::jpeg
