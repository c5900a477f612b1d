// What a BMP file says before its pixels.
#pragma once

#include <array>
#include <cstdint>

#include "core/io.h"
#include "formats/common/geometry.h"

namespace nalvo::formats::bmp {

struct PaletteEntry {
  uint8_t blue, green, red, reserved;
};

// Where the red, green and blue of a 16-bit pixel are, and how far left each must go to stand where
// RGB565 has it.
struct BitFields {
  std::array<uint32_t, 3> masks;
  std::array<uint32_t, 3> shifts;
};

struct Header {
  Size size;
  uint32_t bitCount = 0;
  uint32_t pixelOffset = 0;
  size_t rowBytes = 0;  // with the padding
  bool topDown = false;
  bool runLength = false;
  uint32_t paletteCount = 0;
  std::array<PaletteEntry, 256> palette{};  // black past the count
  BitFields fields{};
};

// Reads from the start of the source. False for what is not a BMP of a kind that we decode.
bool readHeader(IOHandle& io, Header& header);

}  // namespace nalvo::formats::bmp
