// Turns stored PNG pixels into R, G, B, A bytes, exactly as libpng does for a whole image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/png/layout.h"

namespace nalvo::formats::png {

class PixelExpander {
 public:
  void prepare(png_struct* png, png_info* info, const Layout& layout);

  // Writes pixels `first` to `end` - 1 of a stored row, `step` bytes apart.
  void expand(const uint8_t* row, size_t first, size_t end, uint8_t* out, size_t step,
              bool bgr) const;

 private:
  void loadPalette(png_struct* png, png_info* info);
  void loadGrayRamp();
  bool usesTable() const { return layout_.pixelBits() <= 8; }

  Layout layout_;
  std::array<uint32_t, 256> table_{};  // the pixel for each value, where pixels are that small
};

}  // namespace nalvo::formats::png
