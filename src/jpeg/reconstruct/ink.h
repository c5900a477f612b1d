// Four-component pixels to RGB. Files store ink inverted, so 255 means none.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "jpeg/reconstruct/color_rows.h"

namespace nalvo::jpeg {

constexpr std::array<uint8_t, 3> cmykToRgb(uint8_t cyan, uint8_t magenta, uint8_t yellow,
                                           uint8_t black) {
  const auto darken = [black](uint8_t ink) {
    return static_cast<uint8_t>(static_cast<uint16_t>(ink * black) / 255);
  };
  return {darken(cyan), darken(magenta), darken(yellow)};
}

// The first term of each channel is about 255 plus what neutral chroma contributes. With the
// division by 256 that makes white 253, 254, 253.
constexpr std::array<uint8_t, 3> ycckToRgb(uint8_t luma, uint8_t cb, uint8_t cr, uint8_t black) {
  const auto darken = [black](int ink) {
    return static_cast<uint8_t>(std::clamp(ink, 0, 255) * black >> 8);
  };
  return {darken(433 - luma - ((cr * ycc::kCrToRed + (1 << 13)) >> 14)),
          darken(120 - luma - ((cb * ycc::kCbToGreen + cr * ycc::kCrToGreen + (1 << 14)) >> 15)),
          darken(481 - luma - ((cb * ycc::kCbToBlue + (1 << 13)) >> 14))};
}

}  // namespace nalvo::jpeg
