// The vector colour rows against the scalar formula, and the row kernels that no decode uses.
#include "jpeg/reconstruct/color_rows.h"

#include <algorithm>

#include "core/image_types.h"
#include "jpeg/reconstruct/upsample.h"
#include "support/pictures.h"
#include "support/simd_targets.h"

namespace nalvo::jpeg {
namespace {

using test::Bytes;

Bytes packByFormula(const PixelRow& row, size_t count, PixelFormat format) {
  // This is the scalar reference: whatever the vector code does, it must give these bytes exactly,
  // without any tolerance.
  Bytes out;
  for (size_t x = 0; x < count; ++x) {
    // Pixels 0 and 1 share chroma sample 0, so a row of five pixels needs three samples of each
    // chroma plane.
    const size_t chroma = row.model == PixelModel::YccHalved ? x / 2 : x;
    uint8_t r = row.first[x], g = row.second[chroma], b = row.third[chroma];
    if (row.model != PixelModel::Rgb) {
      // The three inputs are copied and centred before r, g and b are overwritten, since all of
      // them are needed by the green line.
      const int luma = r, cb = g - 128, cr = b - 128;
      // Adding half the divisor before the shift rounds to the nearest integer. With cr = 255 the
      // term is (127 * 22971 + 8192) >> 14 = 178, so a luma of 100 gives 278, which is clamped to
      // 255.
      r = std::clamp(luma + ((cr * 22971 + 8192) >> 14), 0, 255);
      g = std::clamp(luma + ((cb * -11277 + cr * -23401 + 16384) >> 15), 0, 255);
      b = std::clamp(luma + ((cb * 29033 + 8192) >> 14), 0, 255);
    }
    const uint16_t word = packRgb565(r, g, b);
    if (format == PixelFormat::Rgba) out.insert(out.end(), {r, g, b, 255});
    if (format == PixelFormat::Bgra) out.insert(out.end(), {b, g, r, 255});
    if (format == PixelFormat::Argb) out.insert(out.end(), {255, r, g, b});
    // The low byte of the word comes first, whatever the byte order of the host.
    if (format == PixelFormat::Rgb565) out.insert(out.end(), {uint8_t(word), uint8_t(word >> 8)});
  }
  return out;
}

void expectFormula(const PixelRow& row, size_t count, PixelFormat format) {
  // The buffer has room for exactly `count` pixels.
  Bytes out(count * bytesOf(format));
  packPixels(row, count, format, out.data());
  EXPECT_TRUE(test::bytesMatch(out, packByFormula(row, count, format)))
      << "model " << int(row.model) << ", format " << int(format) << ", width " << count;
}

TEST(ColorRows, EveryModelFormatAndWidthFollowsTheFormula) {
  test::forEachSimdTarget([] {
    for (const auto model : {PixelModel::Rgb, PixelModel::Ycc, PixelModel::YccHalved}) {
      // Going past 64 exercises whole vectors as well as every length of leftover pixels, and
      // width 0 must be accepted too.
      for (size_t width = 0; width <= 67; ++width) {
        // An odd width rounds up, because its last pixel has a chroma sample to itself.
        const size_t others = model == PixelModel::YccHalved ? (width + 1) / 2 : width;
        const Bytes first = test::randomBytes(width, 1);
        const Bytes second = test::randomBytes(others, 2), third = test::randomBytes(others, 3);
        for (const auto format :
             {PixelFormat::Rgba, PixelFormat::Bgra, PixelFormat::Argb, PixelFormat::Rgb565}) {
          expectFormula({model, first.data(), second.data(), third.data()}, width, format);
        }
      }
    }
  });
}

TEST(ColorRows, EveryPairOfChromaValuesRoundsExactly) {
  constexpr size_t kPairs = 256 * 256;
  const Bytes luma = test::randomBytes(kPairs);
  Bytes cb(kPairs), cr(kPairs);
  for (size_t i = 0; i < kPairs; ++i) {
    // The low byte of the index becomes cb and the high byte cr: index 0x1234 gives cb 0x34 and cr
    // 0x12. All 65,536 combinations thus occur once.
    cb[i] = static_cast<uint8_t>(i);
    cr[i] = static_cast<uint8_t>(i >> 8);
  }
  test::forEachSimdTarget([&] {
    expectFormula({PixelModel::Ycc, luma.data(), cb.data(), cr.data()}, kPairs, PixelFormat::Rgba);
  });
}

TEST(ColorRows, ExportedKernelsConvertTheRowsAskedFor) {
  constexpr uint32_t kWidth = 5;
  Bytes samples = test::randomBytes(9 * kWidth);
  uint8_t* rows[9];
  for (size_t i = 0; i < 9; ++i) rows[i] = &samples[i * kWidth];
  // Each plane owns three consecutive rows, so row r of plane p is `rows[3 * p + r]`.
  const SampleRows planes[] = {rows, rows + 3, rows + 6};
  Bytes first(4 * kWidth), second(4 * kWidth);
  uint8_t* out[] = {first.data(), second.data()};

  const std::tuple<YccRowsKernel*, PixelModel, PixelFormat> kernels[] = {
      {druvj_ycc_rgba_convert_neon, PixelModel::Ycc, PixelFormat::Rgba},
      {druvj_ycc_bgra_convert_neon, PixelModel::Ycc, PixelFormat::Bgra},
      {druvj_ycc_argb_convert_neon, PixelModel::Ycc, PixelFormat::Argb},
      {druvj_ycc_rgba_h2_convert_neon, PixelModel::YccHalved, PixelFormat::Rgba},
      {druvj_ycc_bgra_h2_convert_neon, PixelModel::YccHalved, PixelFormat::Bgra}};
  for (const auto& [kernel, model, format] : kernels) {
    // Starting at input row 1 and asking for two rows must fill `first` from rows 1, 4 and 7 and
    // `second` from rows 2, 5 and 8. A kernel that ignored its start row would read 0, 3 and 6
    // instead.
    kernel(kWidth, planes, 1, out, 2);
    EXPECT_EQ(first, packByFormula({model, rows[1], rows[4], rows[7]}, kWidth, format));
    EXPECT_EQ(second, packByFormula({model, rows[2], rows[5], rows[8]}, kWidth, format));
  }

  // This kernel reads the first plane alone and repeats its sample in red, green and blue, hence
  // the same row three times in the expectation.
  ycc_rgb_convert_internal(kWidth, kRangeLimit.forSamples(), planes, 2, out, 1);
  EXPECT_EQ(first,
            packByFormula({PixelModel::Rgb, rows[2], rows[2], rows[2]}, kWidth, PixelFormat::Rgba));
}

TEST(ColorRows, TheLinearUpsamplerKeepsTheEndsAndAlternatesItsBias) {
  Bytes in = {10, 20, 200}, doubled(6);
  uint8_t* inRows[] = {in.data()};
  uint8_t* outRows[] = {doubled.data()};
  const SampleRows out = outRows;
  druvj_h2v1_upsample_neon(1, 3, inRows, &out);
  // Inner samples weigh the nearer input three to one, with a bias of 2 at odd positions and 1 at
  // even ones: (3 * 10 + 20 + 2) / 4 = 13, then (3 * 20 + 10 + 1) / 4 = 17. With the biases
  // exchanged these would be 12 and 18.
  EXPECT_EQ(doubled, (Bytes{10, 13, 17, 65, 155, 200}));
}

}  // namespace
}  // namespace nalvo::jpeg
