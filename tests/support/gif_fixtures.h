// GIF files, written by giflib.
#pragma once

#include <cstdint>
#include <vector>

#include "support/files.h"

namespace nalvo::test {

struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 1;
  int height = 1;
  Bytes indices{};  // row by row from the top; random when empty
  bool interlaced = false;
  Bytes palette{};  // RGB triplets of a local table
  // With these three at their defaults the frame has no control block.
  int transparentIndex = -1;
  int disposal = 0;
  int delay = 0;  // hundredths of a second
};

// The 256 RGB triplets of makeGif's usual global table.
Bytes gifPalette();

// The indices that makeGif stores for a frame.
Bytes indicesOf(const GifFrame& frame);

Bytes makeGif(int width, int height, const std::vector<GifFrame>& frames, int backgroundIndex = 0,
              const Bytes& palette = gifPalette());

}  // namespace nalvo::test
