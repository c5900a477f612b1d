// Three components in one 32-bit word, with room to add up the four points of an output pixel.
#pragma once

#include <array>
#include <cstdint>

namespace nalvo::jpeg {

constexpr uint32_t packWord(uint32_t first, uint32_t second, uint32_t third) {
  return first << 20 | second << 10 | third;
}

// The truncated means of a sum of four words.
constexpr std::array<uint8_t, 3> meansOf(uint32_t sum) {
  return {static_cast<uint8_t>(sum >> 22), static_cast<uint8_t>(sum >> 12),
          static_cast<uint8_t>(sum >> 2)};
}

}  // namespace nalvo::jpeg
