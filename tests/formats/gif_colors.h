// The pixel that the GIF decoder makes of a colour index.
#pragma once

#include "formats/picture.h"
#include "support/gif_fixtures.h"

namespace nalvo::test {

inline Pixel gifColor(size_t index, const Bytes& palette = {}) {
  static const Bytes kGlobal = gifPalette();
  const uint8_t* rgb = &(palette.empty() ? kGlobal : palette).at(index * 3);
  return {uint8_t(rgb[0] & 0xFE), rgb[1], rgb[2], 255};
}

}  // namespace nalvo::test
