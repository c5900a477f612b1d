// PNG files of every kind, written and read back by libpng.
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>

#include "support/files.h"

namespace nalvo::test {

struct PngRecipe {
  uint32_t width = 1;
  uint32_t height = 1;
  int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  int bitDepth = 8;
  bool interlaced = false;
  bool transparency = false;  // a tRNS chunk: palette alphas, or the first pixel as the key
  Bytes rows{};               // as stored, without filter bytes; random when empty
  Bytes iccProfile{};
};

// The rows take turns with the five filters. A palette lacks its last colour, if it has four.
Bytes makePng(const PngRecipe& recipe);

// The same image in IDAT chunks of these sizes, used over and over. `editStream` may change the
// zlib stream first.
Bytes splitPngData(ByteSpan file, const std::vector<size_t>& sizes,
                   void (*editStream)(Bytes&) = nullptr);

struct PngPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  Bytes rgba;  // not premultiplied
  bool hasTransparencyChunk = false;
  std::optional<png_color_16> wideKey;  // of a 16-bit image, with a gray key in all three
};

// A plain read by libpng, or nothing for a file that it refuses.
std::optional<PngPixels> readPngPlainly(ByteSpan file);

}  // namespace nalvo::test
