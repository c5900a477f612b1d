// What a PNG's chunks say about its pixels, and which pixels each interlace pass holds.
#pragma once

#include <png.h>

#include <array>
#include <cstdint>

#include "core/checked.h"
#include "formats/common/geometry.h"

namespace nalvo::formats::png {

constexpr uint32_t kPixelSize = 4;  // of every row that leaves the reader
constexpr uint32_t kMostPasses = 7;

// As stored in the file, whatever transformations are set.
struct Layout {
  Size size;
  uint32_t bitDepth = 0;
  uint32_t colorType = 0;  // one of PNG_COLOR_TYPE_*
  uint32_t channels = 0;
  bool interlaced = false;
  uint32_t transparencyCount = 0;  // entries of the tRNS chunk
  png_color_16 key{};              // the tRNS colour of a gray or RGB image

  uint32_t pixelBits() const { return bitDepth * channels; }
  uint32_t passCount() const { return interlaced ? kMostPasses : 1; }
  bool isPalette() const { return colorType == PNG_COLOR_TYPE_PALETTE; }
  bool isGray() const { return (colorType & PNG_COLOR_MASK_COLOR) == 0; }
  bool hasAlphaChannel() const { return (colorType & PNG_COLOR_MASK_ALPHA) != 0; }
  bool hasKey() const { return transparencyCount > 0 && !isPalette() && !hasAlphaChannel(); }

  // The key's red, green and blue.
  std::array<uint16_t, 3> keyChannels() const {
    if (isGray()) return {key.gray, key.gray, key.gray};
    return {key.red, key.green, key.blue};
  }
};

// The rows or the columns that belong to a pass.
struct Lattice {
  uint32_t first = 0;
  uint32_t step = 1;

  constexpr bool contains(uint32_t position) const { return position % step == first; }
  constexpr uint32_t countBelow(uint32_t limit) const { return (limit + step - 1 - first) / step; }
};

struct Pass {
  Lattice columns;
  Lattice rows;
};

constexpr std::array<Pass, kMostPasses> kAdam7{{{{0, 8}, {0, 8}},
                                                {{4, 8}, {0, 8}},
                                                {{0, 4}, {4, 8}},
                                                {{2, 4}, {0, 4}},
                                                {{0, 2}, {2, 4}},
                                                {{1, 2}, {0, 2}},
                                                {{0, 1}, {1, 2}}}};

constexpr Pass passOf(const Layout& layout, uint32_t pass) {
  return layout.interlaced ? kAdam7[pass] : Pass{};
}

}  // namespace nalvo::formats::png
