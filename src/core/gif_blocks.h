// The numbers of the GIF container, which both the probe and the decoder walk.
#pragma once

#include <cstdint>

namespace nalvo::gif_blocks {

constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;

constexpr int32_t kScreenHeaderSize = 13;
constexpr int32_t kImageDescriptorSize = 9;
constexpr int32_t kGraphicControlSize = 4;

// The colours of the table that a screen's or an image's flags announce; 0 without one.
constexpr uint32_t colorCountOf(uint8_t flags) {
  constexpr uint8_t kHasColorTable = 0x80;
  return (flags & kHasColorTable) != 0 ? 2u << (flags & 7) : 0;
}

}  // namespace nalvo::gif_blocks
