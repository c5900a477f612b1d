// YUV to RGB against its 32-bit formulas and against libyuv.
#include "transform/color/yuv_to_rgb.h"

#include <libyuv.h>

#include "nalvo/transform.h"
#include "support/pictures.h"
#include "support/simd_targets.h"
#include "transform/test_planes.h"

namespace nalvo::test {
namespace {

// One conversion and what it is held to. The two `rounds` flags say whether luma and chroma terms
// are rounded apart, for images below 1200 rows and from 1200 rows on.
struct Member {
  decltype(&nv12_to_rgb888) convert;
  uint32_t from, to;
  bool bt709 = false, roundsWhole = false, roundsBanded = false;
};

// The reference in 10-bit fixed point. With Y = 235 and neutral chroma, luma is 1192 * 219 =
// 261048, which gives 254 when the sum is cut and 255 when the terms are rounded.
Bytes expectedRgb(const Member& m, const Bytes& source, int width, int height, bool roundsTerms) {
  const auto planes = planesOf(m.from, width, height);
  Bytes out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int u = source[planes[1].at(x / 2, y / 2)] - 128;
      int v = source[planes.back().at(x / 2, y / 2, planes[1].unit - 1)] - 128;
      // The planes give chroma in stored order, and NV21 stores V first.
      if (m.from == NALVO_COLOR_NV21) std::swap(u, v);
      const int luma = 1192 * (source[planes[0].at(x, y)] - 16);
      std::array terms = m.bt709 ? std::array{1836 * v, -218 * u - 545 * v, 2162 * u}
                                 : std::array{1634 * v, -400 * u - 833 * v, 2066 * u};
      // The terms stand in R, G, B order, so BGRA only needs its ends exchanged.
      if (m.to == NALVO_COLOR_BGRA8888) std::swap(terms[0], terms[2]);
      for (const int term : terms) {
        out.push_back(std::clamp(
            roundsTerms ? ((luma + 512) >> 10) + ((term + 512) >> 10) : (luma + term) >> 10, 0,
            255));
      }
      if (m.to != NALVO_COLOR_RGB888) out.push_back(255);
    }
  }
  return out;
}

// Lets a function that takes its planes apart share the table's signature. Chroma starts right
// after w * h luma bytes.
void separateNv12(int w, int h, const uint8_t* in, uint8_t* out) {
  y_uv_nv12_to_rgba8888(w, h, in, in + w * h, out);
}
void separateNv21(int w, int h, const uint8_t* in, uint8_t* out) {
  y_uv_nv21_to_rgba8888(w, h, in, in + w * h, out);
}

constexpr uint32_t kNv12 = NALVO_COLOR_NV12, kNv21 = NALVO_COLOR_NV21, kI420 = NALVO_COLOR_I420;
constexpr uint32_t kRgba = NALVO_COLOR_RGBA8888, kBgra = NALVO_COLOR_BGRA8888,
                   kRgb = NALVO_COLOR_RGB888;

TEST(YuvToRgb, EveryMemberHasItsMatrixOrderAndRounding) {
  // Flags left out are false: BT.601, with the whole sum cut.
  const Member members[] = {{nv12_to_rgba8888, kNv12, kRgba},
                            {nv12_to_rgba8888_709, kNv12, kRgba, true},
                            {nv12_to_bgra8888, kNv12, kBgra},
                            {separateNv12, kNv12, kRgba},
                            {nv12_to_rgb888, kNv12, kRgb},
                            {nv21_to_rgba8888, kNv21, kRgba, false, true, false},
                            {nv21_to_rgba8888_709, kNv21, kRgba, true, true, true},
                            {nv21_to_bgra8888, kNv21, kBgra},
                            {separateNv21, kNv21, kRgba},
                            {nv21_to_rgb888, kNv21, kRgb},
                            {yuv420_to_rgba8888, kI420, kRgba, false, true, true},
                            {yuv420_to_rgba8888_709, kI420, kRgba, true, true, true},
                            {yuv420_to_bgra8888, kI420, kBgra, false, true, false}};
  for (const Member& m : members) {
    for (const auto size :
         {std::array{1, 1}, {7, 3}, {16, 2}, {17, 4}, {98, 5}, {6, 1199}, {34, 1200}, {5, 1231}}) {
      const int width = size[0], height = size[1];
      // Semi-planar sources round only at even widths, I420 at any. So nv21_to_rgba8888 rounds at
      // 16x2 and 6x1199, but cuts at 7x3 for the odd width and at 34x1200 for the bands.
      const bool rounds =
          (height < 1200 ? m.roundsWhole : m.roundsBanded) && (m.from == kI420 || width % 2 == 0);
      const Bytes source = randomBytes(imageBytes(m.from, width, height));
      const Bytes expected = expectedRgb(m, source, width, height, rounds);
      forEachSimdTarget([&] {
        Bytes out(expected.size());
        m.convert(width, height, source.data(), out.data());
        EXPECT_TRUE(bytesMatch(out, expected))
            << "member " << &m - members << ", " << width << "x" << height;
      });
    }
  }
}

// For every (Y, U, V), how often each channel is one higher when the terms are rounded apart.
std::array<int, 3> countHigher(decltype(&_nv21_to_rgba8888_row_neon) kernel,
                               decltype(&nv12_to_rgb888) convert) {
  std::array<int, 3> higher{};
  Bytes nv12(512), vu(256), rounded(1024), plain(1024);
  // Luma counts from 0 to 255 along the row, so one call covers every Y for one pair of U and V.
  for (int y = 0; y < 256; ++y) nv12[y] = y;
  const uint8_t *luma = nv12.data(), *pairs = vu.data();
  const uint8_t** rows[] = {&luma, &pairs};
  uint8_t* out = rounded.data();
  int otherDifferences = 0;
  for (int uv = 0; uv < 65536; ++uv) {
    // The low byte of uv is U, the high byte V. For 0x1234 the NV12 pair is 34 12, and the index i
    // ^ 1 puts the same two values as 12 34 into the row for the NV21 kernel.
    for (int i = 0; i < 256; ++i) vu[i ^ 1] = nv12[256 + i] = uv >> (i % 2 * 8);
    kernel(256, rows, &out);
    convert(256, 1, nv12.data(), plain.data());
    for (int i = 0; i < 1024; i += 4) {
      for (int channel = 0; channel < 3; ++channel) {
        const int difference = rounded[i + channel] - plain[i + channel];
        higher[channel] += difference;
        // Only 0 and 1 leave no bit here. -1 or 2 would, so `higher` is a plain count as long as
        // this stays 0.
        otherDifferences |= difference & ~1;
      }
    }
  }
  EXPECT_EQ(otherDifferences, 0);
  return higher;
}

TEST(YuvToRgb, RoundingEachTermGivesAtMostOneMore) {
  // Counts out of 256 * 256 * 256 = 16777216 colours. Rounding apart adds one when, say, both
  // terms end in .5: cut after the sum they give 1, rounded each they give 2.
  EXPECT_EQ(countHigher(_nv21_to_rgba8888_row_neon, nv12_to_rgba8888),
            (std::array{4'909'824, 6'187'908, 4'149'760}));
  EXPECT_EQ(countHigher(_nv21_to_rgba8888_709_row_neon, nv12_to_rgba8888_709),
            (std::array{4'545'024, 6'728'149, 3'983'616}));
}

TEST(YuvToRgb, KernelsAndTasksReadTheirRowLists) {
  forEachSimdTarget([] {
    // Widths 1 to 16 leave each possible remainder of 16, and 17 is a full group plus one pixel.
    for (int width = 1; width <= 17; ++width) {
      const Bytes source = randomBytes(imageBytes(kI420, width, 2), width);
      // Entry 0 is null because the call below starts at entry 1. Both rows share one chroma row.
      const uint8_t* y[] = {nullptr, &source[0], &source[width]};
      const uint8_t* u[] = {nullptr, &source[2 * width], &source[2 * width]};
      const uint8_t* v[] = {nullptr, u[1] + (width + 1) / 2, u[1] + (width + 1) / 2};
      Bytes out(8 * width);
      uint8_t* outRows[] = {&out[0], &out[4 * width]};

      const uint8_t** planes[] = {y, u, v};
      _yuv420_to_bgra8888_neon(width, planes, 1, outRows, 2);
      EXPECT_EQ(out, expectedRgb({nullptr, kI420, kBgra}, source, width, 2, true));

      // The U row and the V row behind it take as many bytes as one row of interleaved pairs, so
      // the same source also serves as NV21 and NV12. The third cell stays null: the second luma
      // row uses the chroma of the first.
      const uint8_t** cells[] = {&y[1], &u[1], nullptr, &y[2]};
      _nv21_to_rgba8888_709_2rows_neon(width, cells, outRows);
      EXPECT_EQ(out, expectedRgb({nullptr, kNv21, kRgba, true}, source, width, 2, true));

      YuvToRgbBand band{width, 2, {outRows[0], outRows[1]}, cells};
      _nv12_to_bgra8888_tp(&band);
      EXPECT_EQ(out, expectedRgb({nullptr, kNv12, kBgra}, source, width, 2, false));
    }
  });
}

TEST(YuvToRgb, AgreesWithLibyuv) {
  Bytes yuv(64 * 48 * 3 / 2), ours(64 * 48 * 4), theirs = ours;
  rgba8888_to_nv21(64, 48, makeScene(64, 48).data(), yuv.data());
  nv21_to_rgba8888(64, 48, yuv.data(), ours.data());
  // ABGR in libyuv's naming is R, G, B, A in memory, the order of RGBA8888.
  libyuv::NV21ToABGR(yuv.data(), 64, &yuv[64 * 48], 64, theirs.data(), 64 * 4, 64, 48);
  EXPECT_TRUE(bytesMatch(ours, theirs, 3));
}

}  // namespace
}  // namespace nalvo::test
