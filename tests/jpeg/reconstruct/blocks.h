// Blocks of coefficients for the tests of the inverse DCTs, and the transform in real numbers.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "jpeg/state/output_state.h"
#include "support/pictures.h"

namespace nalvo::jpeg {

using test::Bytes;

// Terms fade with frequency, and samples stay near their range. Only the top-left corner is filled.
inline Block plausibleBlock(std::mt19937& random, uint32_t columns = 8, uint32_t rows = 8) {
  Block block{};
  for (uint32_t v = 0; v < rows; ++v) {
    for (uint32_t u = 0; u < columns; ++u) {
      const int reach = 120 / static_cast<int>(1 + u + v);
      block[v * 8 + u] = static_cast<int16_t>(static_cast<int>(random() % (2 * reach)) - reach);
    }
  }
  return block;
}

inline Block hostileBlock(std::mt19937& random) {
  Block block;
  for (int16_t& term : block) term = static_cast<int16_t>(random() >> (random() % 2 * 22));
  return block;
}

inline constexpr std::array<uint16_t, kBlockArea> kQuantizers = [] {
  std::array<uint16_t, kBlockArea> values{};
  for (uint32_t i = 0; i < kBlockArea; ++i) values[i] = static_cast<uint16_t>(2 + i % 3);
  return values;
}();

inline Multipliers multipliersFor(Scale scale = {}) {
  OutputState output;
  output.plan.scale = scale;
  output.loadQuantization(0, kQuantizers.data());
  return output.transforms[0].multipliers;
}

// Calls `write(rows, column)` with rows that have no room to spare, and joins them.
template <class Write>
Bytes collectSamples(Size size, Write write) {
  constexpr uint32_t kColumn = 3;
  std::vector<Bytes> storage(size.height, Bytes(kColumn + size.width));
  std::vector<uint8_t*> rows;
  for (Bytes& row : storage) rows.push_back(row.data());
  write(rows.data(), kColumn);
  Bytes samples;
  for (const Bytes& row : storage) samples.insert(samples.end(), row.begin() + kColumn, row.end());
  return samples;
}

inline Bytes samplesOf(IDctFunc idct, Size size, const void* multipliers, const Block& block,
                       const RangeLimitTable& limit = kRangeLimit) {
  return collectSamples(size, [&](SampleRows rows, uint32_t column) {
    idct(limit.forIdct(), multipliers, block.data(), rows, column);
  });
}

// Sample (x, y) of the transform that makes `size` samples from that many top-left terms.
inline double realSample(const Block& block, Size size, uint32_t x, uint32_t y) {
  const auto basis = [](uint32_t k, uint32_t position, uint32_t length) {
    return k == 0 ? 1 / std::numbers::sqrt2
                  : std::cos((2 * position + 1) * k * std::numbers::pi / (2 * length));
  };
  double sum = 0;
  for (uint32_t v = 0; v < size.height; ++v) {
    for (uint32_t u = 0; u < size.width; ++u) {
      sum += block[v * 8 + u] * kQuantizers[v * 8 + u] * basis(u, x, size.width) *
             basis(v, y, size.height);
    }
  }
  return sum / 4 + 128;
}

template <class SampleAt>
Bytes realSamples(Size size, SampleAt sampleAt) {
  Bytes samples;
  for (uint32_t y = 0; y < size.height; ++y) {
    for (uint32_t x = 0; x < size.width; ++x) {
      samples.push_back(static_cast<uint8_t>(std::clamp(std::round(sampleAt(x, y)), 0.0, 255.0)));
    }
  }
  return samples;
}

inline Bytes realTransform(const Block& block, Size size) {
  return realSamples(size, [&](uint32_t x, uint32_t y) { return realSample(block, size, x, y); });
}

// The 8 x 8 transform, averaged down to `size`.
inline Bytes realMeans(const Block& block, Size size) {
  const uint32_t side = 8 / size.width;
  return realSamples(size, [&](uint32_t x, uint32_t y) {
    double sum = 0;
    for (uint32_t i = 0; i < side * side; ++i) {
      sum += realSample(block, {8, 8}, x * side + i % side, y * side + i / side);
    }
    return sum / (side * side);
  });
}

}  // namespace nalvo::jpeg
