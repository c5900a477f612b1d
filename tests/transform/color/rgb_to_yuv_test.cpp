// RGBA to YUV against its 32-bit formulas.
#include "nalvo/transform.h"
#include "support/pictures.h"
#include "support/simd_targets.h"
#include "transform/test_planes.h"

namespace nalvo::test {
namespace {

using Yuv = std::array<int, 3>;

// Studio range in 8-bit fixed point, where the 128 inside the shift rounds to nearest. White gives
// (220 * 255 + 128) >> 8 = 219, so Y = 235, and chroma weights that add up to 0 leave U and V at
// 128.
Yuv bt601(int r, int g, int b) {
  return {((66 * r + 129 * g + 25 * b + 128) >> 8) + 16,
          ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128,
          ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128};
}
// No rounding term here, so the shift rounds down, for negative sums as well: pure red has -6375
// >> 8 = -25 and U = 103.
Yuv bt709(int r, int g, int b) {
  return {((47 * r + 157 * g + 16 * b) >> 8) + 16, ((-25 * r - 85 * g + 110 * b) >> 8) + 128,
          ((113 * r - 102 * g - 10 * b) >> 8) + 128};
}
// 12-bit weights. Those of Y add up to 4096, so white gives exactly 255. Chroma runs from -128 to
// 127 before the offset, so no clamp is needed.
Yuv fullRange(int r, int g, int b) {
  return {(1225 * r + 2404 * g + 467 * b) >> 12, ((-691 * r - 1357 * g + 2048 * b) >> 12) + 128,
          ((2048 * r - 1715 * g - 333 * b) >> 12) + 128};
}

struct Member {
  decltype(&rgba8888_to_nv12) convert;
  uint32_t type;
  decltype(&bt601) formula;
};

Bytes expectedYuv(const Member& m, const Bytes& pixels, int width, int height) {
  const auto planes = planesOf(m.type, width, height);
  Bytes out(planes.back().end());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* pixel = &pixels[4 * (y * width + x)];
      Yuv yuv = m.formula(pixel[0], pixel[1], pixel[2]);
      // From here on yuv[1] is the chroma value stored first, which is V in NV21.
      if (m.type == NALVO_COLOR_NV21) std::swap(yuv[1], yuv[2]);
      out[planes[0].at(x, y)] = yuv[0];
      // Chroma comes from the top left pixel of each 2x2 block, not from an average.
      if (x % 2 || y % 2) continue;
      out[planes[1].at(x / 2, y / 2)] = yuv[1];
      // I420 has a third plane with a unit of 1, so this is its byte 0. In the semi-planar layouts
      // the last plane is the chroma plane itself, and unit - 1 picks the second byte of the pair.
      out[planes.back().at(x / 2, y / 2, planes[1].unit - 1)] = yuv[2];
    }
  }
  return out;
}

TEST(RgbToYuv, EveryMemberFollowsItsFormulaWholeAndInBands) {
  const Member members[] = {{rgba8888_to_yuv420, NALVO_COLOR_I420, bt601},
                            {rgba8888_to_yuv420_709, NALVO_COLOR_I420, bt709},
                            {rgba8888_to_nv12, NALVO_COLOR_NV12, bt601},
                            {rgba8888_to_nv12_709, NALVO_COLOR_NV12, bt709},
                            {rgba8888_to_nv21, NALVO_COLOR_NV21, bt601},
                            {rgba8888_to_nv21_709, NALVO_COLOR_NV21, bt709},
                            {rgba8888_to_cbcr21, NALVO_COLOR_NV21, fullRange}};
  for (const auto size : {std::array{1, 1}, {3, 3}, {64, 6}, {101, 9}, {34, 1200}, {5, 1231}}) {
    const int width = size[0], height = size[1];
    // The first half is pushed to 0 or 255 below, the rest stays random. One product of 129 * 255
    // = 32895 is already past a signed 16-bit value.
    Bytes pixels = randomBytes(4 * width * height);
    // The corners of the colour cube are where a 16-bit sum would overflow.
    for (size_t i = 0; i < pixels.size() / 2; ++i) pixels[i] = pixels[i] < 128 ? 0 : 255;
    for (const Member& m : members) {
      const Bytes expected = expectedYuv(m, pixels, width, height);
      forEachSimdTarget([&] {
        Bytes out(expected.size());
        m.convert(width, height, pixels.data(), out.data());
        EXPECT_TRUE(bytesMatch(out, expected))
            << "member " << &m - members << ", " << width << "x" << height;
      });
    }
  }
}

}  // namespace
}  // namespace nalvo::test
