// RGBA to YUV for one row.
#pragma once

#include "transform/color/converter.h"

namespace nalvo::transform {

// A component is (red * R + green * G + blue * B + bias) >> 12, which always lies in 0..255.
struct RgbWeights {
  int red;
  int green;
  int blue;
  int bias;

  static constexpr RgbWeights q12(int red, int green, int blue, int offset) {
    return {red, green, blue, offset << 12};
  }
  static constexpr RgbWeights q8(int red, int green, int blue, int offset, int rounding = 0) {
    return {red * 16, green * 16, blue * 16, (offset << 12) + rounding * 16};
  }
};

struct RgbMatrix {
  RgbWeights y;
  RgbWeights u;
  RgbWeights v;
  bool needsTwelveBits = false;
};

// Only BT.601 rounds; the other two truncate.
constexpr RgbMatrix kToBt601{RgbWeights::q8(66, 129, 25, kVideoBlack, 128),
                             RgbWeights::q8(-38, -74, 112, kNeutralChroma, 128),
                             RgbWeights::q8(112, -94, -18, kNeutralChroma, 128)};
constexpr RgbMatrix kToBt709{RgbWeights::q8(47, 157, 16, kVideoBlack),
                             RgbWeights::q8(-25, -85, 110, kNeutralChroma),
                             RgbWeights::q8(113, -102, -10, kNeutralChroma)};
constexpr RgbMatrix kToFullRange{RgbWeights::q12(1225, 2404, 467, 0),
                                 RgbWeights::q12(-691, -1357, 2048, kNeutralChroma),
                                 RgbWeights::q12(2048, -1715, -333, kNeutralChroma), true};

struct RgbToYuv {
  ChromaOrder chroma;
  RgbMatrix matrix;
};

struct RgbaRow {
  const uint8_t* pixels;
  uint8_t* luma;
  std::array<uint8_t*, 2> chroma;  // U and V, or just the pairs; null for a row that gives none
};

// Chroma comes from the even pixels alone.
void convertRgbaRow(const RgbToYuv& format, const RgbaRow& row, int width);

}  // namespace nalvo::transform
