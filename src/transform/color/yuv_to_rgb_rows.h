// Video-range YUV to RGB for one or two rows that share a chroma row.
#pragma once

#include "transform/color/converter.h"

namespace nalvo::transform {

// Q10. A channel is kLumaFactor * (Y - 16) plus these times (U - 128) and (V - 128).
struct YuvMatrix {
  int redFromV;
  int greenFromU;
  int greenFromV;
  int blueFromU;
};
constexpr int kLumaFactor = 1192;
constexpr YuvMatrix kFromBt601{1634, -400, -833, 2066};
constexpr YuvMatrix kFromBt709{1836, -218, -545, 2162};

enum class PixelOrder { Rgba, Bgra, Rgb };

constexpr int bytesPerPixel(PixelOrder order) { return order == PixelOrder::Rgb ? 3 : 4; }

enum class Rounding {
  SumDown,  // the whole sum is rounded down
  EachTerm  // the luma and the chroma term are each rounded to nearest: the same level or one more
};

struct YuvToRgb {
  ChromaOrder chroma;
  PixelOrder pixels;
  YuvMatrix matrix;
};

struct YuvRowPair {
  std::array<const uint8_t*, 2> luma;    // the second is null for a single row
  std::array<const uint8_t*, 2> chroma;  // U and V, or just the pairs
  std::array<uint8_t*, 2> out;
};

void convertYuvRows(const YuvToRgb& format, Rounding rounding, const YuvRowPair& rows, int width);

}  // namespace nalvo::transform
