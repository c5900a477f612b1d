// Samples of less than a byte, as BMP, WBMP and PNG rows all pack them: leftmost in the high bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nalvo::formats {

// `bits` is 1, 2, 4 or 8.
constexpr uint32_t packedSample(const uint8_t* row, size_t index, uint32_t bits) {
  const size_t firstBit = index * bits;
  return (row[firstBit / 8] >> (8 - bits - firstBit % 8)) & ((1u << bits) - 1);
}

constexpr uint64_t packedRowBytes(uint32_t count, uint32_t bits) {
  return (uint64_t{count} * bits + 7) / 8;
}

}  // namespace nalvo::formats
