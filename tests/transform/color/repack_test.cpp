// The conversions that only move bits, against libyuv.
#include "transform/color/repack.h"

#include <libyuv.h>

#include "nalvo/transform.h"
#include "support/pictures.h"
#include "support/simd_targets.h"
#include "transform/test_planes.h"

namespace nalvo::test {
namespace {

// Holds several forms of one conversion to the same expected bytes, on each SIMD target. A new
// output buffer for each call keeps one form's result from hiding a gap in the next.
void expectConverts(std::initializer_list<decltype(&yuv_nv_reverse)> forms, int width, int height,
                    const Bytes& source, const Bytes& expected) {
  forEachSimdTarget([&] {
    for (const auto convert : forms) {
      Bytes out(expected.size());
      convert(width, height, source.data(), out.data());
      EXPECT_TRUE(bytesMatch(out, expected)) << width << "x" << height;
    }
  });
}

// Odd sides end in a chroma sample that covers less than a full 2x2 block, and 131 leaves 3 pixels
// over after eight groups of 16.
constexpr std::array<int, 2> kSizes[] = {{1, 1}, {3, 3}, {131, 6}, {7, 1200}, {5, 3001}};

TEST(Repack, YuvLayoutsMatchLibyuv) {
  for (const auto [width, height] : kSizes) {
    const auto planes = planesOf(NALVO_COLOR_I420, width, height);
    const Bytes i420 = randomBytes(planes[2].end());
    // U and V have rows of `pairs` bytes, the interleaved plane rows of twice that: 2 and 4 for a
    // width of 3.
    const int pairs = planes[1].width;
    Bytes nv12(i420.size()), nv21 = nv12;
    for (const auto& [convert, out] :
         {std::pair{&libyuv::I420ToNV12, nv12.data()}, {&libyuv::I420ToNV21, nv21.data()}}) {
      convert(i420.data(), width, &i420[planes[1].offset], pairs, &i420[planes[2].offset], pairs,
              out, width, out + planes[1].offset, 2 * pairs, width, height);
    }
    expectConverts({yuv420_to_nv12, _yuv420_to_nv12_tps}, width, height, i420, nv12);
    expectConverts({yuv420_to_nv21, _yuv420_to_nv21_tps}, width, height, i420, nv21);
    // The two libyuv results differ just in the order within each chroma pair, so one serves as
    // input and the other as the answer.
    expectConverts({yuv_nv_reverse, _yuv_nv_reverse_tps}, width, height, nv12, nv21);
  }
}

TEST(Repack, Rgb565MatchesLibyuv) {
  for (const auto [width, height] : kSizes) {
    const Bytes rgba = randomBytes(4 * width * height);
    Bytes bgra(rgba.size()), expected(rgba.size() / 2);
    // libyuv names its formats from the high byte of a little-endian word: its ABGR is R, G, B, A
    // in memory. ARGBToRGB565 wants B first, hence this detour.
    libyuv::ABGRToARGB(rgba.data(), 4 * width, bgra.data(), 4 * width, width, height);
    libyuv::ARGBToRGB565(bgra.data(), 4 * width, expected.data(), 2 * width, width, height);
    expectConverts({rgba8888_to_rgb565, _rgba8888_to_rgb565_sg}, width, height, rgba, expected);
  }
}

}  // namespace
}  // namespace nalvo::test
