// BMP and WBMP files.
#pragma once

#include <cstdint>
#include <vector>

#include "support/files.h"

namespace nalvo::test {

struct BmpRecipe {
  int32_t width = 1;
  int32_t height = 1;  // negative for top-down rows
  uint32_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t headerSize = 40;
  std::vector<uint32_t> masks{};
  Bytes palette{};  // RGB triplets
  Bytes data{};     // as stored
};

Bytes makeBmp(const BmpRecipe& recipe);

// Pixel values, row by row from the top, as the recipe's uncompressed rows.
Bytes packBmpRows(const BmpRecipe& recipe, const std::vector<uint32_t>& values);

// A 24-bit file of RGBA pixels.
Bytes encodeBmp(ByteSpan rgba, int32_t width, int32_t height);

// A pixel is white where the lowest bit of its byte is set.
Bytes makeWbmp(uint32_t width, uint32_t height, ByteSpan pixels);

}  // namespace nalvo::test
