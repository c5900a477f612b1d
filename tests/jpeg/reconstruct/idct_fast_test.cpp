// The fast inverse DCTs, against real arithmetic and known blocks.
#include "jpeg/reconstruct/idct_fast.h"

#include "jpeg/reconstruct/blocks.h"
#include "support/simd_targets.h"

namespace nalvo::jpeg {
namespace {

using test::bytesMatch;

const std::array<int32_t, kBlockArea>& aanMultipliers() {
  // The tables are built on the first call and live as long as the program, so the returned
  // reference stays valid.
  static const Multipliers tables = multipliersFor({Scale::kEighth, 3});
  return tables.wide;
}

TEST(FastIdct, EachFormReadsItsCornerOnlyAndIsCloseToTheRealTransform) {
  const struct {
    IDctFunc idct;
    uint32_t columns, rows;
  } forms[] = {{DRUVJ_DoIdct, 8, 8},     {DRUVJ_DoIdct1By1, 1, 1}, {DRUVJ_DoIdct1By2, 1, 2},
               {DRUVJ_DoIdct2By1, 2, 1}, {DRUVJ_DoIdct2By2, 2, 2}, {DRUVJ_DoIdct2By2All, 2, 2},
               {DRUVJ_DoIdct3By3, 3, 3}, {DRUVJ_DoIdct4By4, 4, 4}, {DRUVJ_DoIdct5By5, 5, 5},
               {DRUVJ_DoIdct6By6, 6, 6}, {DRUVJ_DoIdct7By7, 7, 7}};
  std::mt19937 random;
  for (const auto& form : forms) {
    const Block block = plausibleBlock(random);
    Block corner{};
    for (uint32_t i = 0; i < kBlockArea; ++i) {
      // The form is given the whole block, but the expectation is built from its corner alone. A
      // form that let further terms into its result would drift away from it.
      if (i % 8 < form.columns && i / 8 < form.rows) corner[i] = block[i];
    }
    EXPECT_TRUE(bytesMatch(samplesOf(form.idct, {8, 8}, aanMultipliers().data(), block),
                           realTransform(corner, {8, 8}), 2))
        << form.columns << " by " << form.rows;
    // Must not overflow a signed number.
    samplesOf(form.idct, {8, 8}, aanMultipliers().data(), hostileBlock(random));
  }
}

TEST(FastIdct, TheVectorFormIsCloseToTheRealTransform) {
  std::array<int16_t, kBlockArea> narrow{};
  for (uint32_t i = 0; i < kBlockArea; ++i) {
    // Adding 512 rounds while ten fractional bits are dropped, so 4096 becomes 4. The coarser
    // multipliers are one reason to allow a difference of 5 here instead of 2.
    narrow[i] = static_cast<int16_t>((aanMultipliers()[i] + 512) >> 10);
  }
  test::forEachSimdTarget([&] {
    // The generator is created anew with its default seed, so every target is given the same
    // twenty blocks.
    std::mt19937 random;
    for (int i = 0; i < 20; ++i) {
      const Block block = plausibleBlock(random);
      ASSERT_TRUE(bytesMatch(samplesOf(DRUVJ_DoIdct8By8, {8, 8}, narrow.data(), block),
                             realTransform(block, {8, 8}), 5));
    }
  });
}

TEST(FastIdct, ReducedFormsGiveKnownSamples) {
  std::array<int32_t, kBlockArea> flat{};
  // With this multiplier a lone first term of 100 gives 100 / 8 + 128 = 140.5, which the one-term
  // forms below truncate to 140.
  flat.fill(4096);
  Block block{100, 40};
  block[8] = -30;
  block[9] = 10;
  const auto samples = [&](IDctFunc idct, Size size) {
    return samplesOf(idct, size, flat.data(), block);
  };
  const Bytes both = {143, 139, 134, 130, 144, 141, 136, 133,
                      146, 143, 140, 137, 148, 145, 142, 140};
  // The block has no terms outside its 2 x 2 corner, so the 3 x 3 form must agree with the 2 x 2
  // ones.
  EXPECT_EQ(samples(DRUVJ_DoIdct2x2AllFor4x4, {4, 4}), both);
  EXPECT_EQ(samples(DRUVJ_DoIdct2x2For4x4, {4, 4}), both);
  EXPECT_EQ(samples(DRUVJ_DoIdct3x3For4x4, {4, 4}), both);
  EXPECT_TRUE(bytesMatch(samples(DRUVJ_DoIdct_2to1, {4, 4}), both, 2));
  // This form takes the horizontal term 40 but not the vertical -30, so one row shows all it does:
  // the samples fall from left to right. For the 1 x 2 form below, a column does the same.
  EXPECT_EQ(test::cropPixels(samples(DRUVJ_DoIdct2x1For4x4, {4, 4}), 4, 1, 0, 3, 4, 1),
            (Bytes{145, 142, 138, 135}));
  EXPECT_EQ(test::cropPixels(samples(DRUVJ_DoIdct1x2For4x4, {4, 4}), 4, 1, 3, 0, 1, 4),
            (Bytes{136, 138, 142, 144}));
  EXPECT_EQ(samples(DRUVJ_DoIdct1x1For4x4, {4, 4}), Bytes(16, 140));
  EXPECT_EQ(samples(DRUVJ_DoProgIdct_4to1, {2, 2}), (Bytes{140, 132, 144, 139}));
  EXPECT_EQ(samples(DRUVJ_DoIdct_4to1_CBCR, {2, 1}), (Bytes{140, 132}));
  EXPECT_EQ(samples(DRUVJ_DoIdct1x1, {1, 1}), Bytes{140});
  EXPECT_EQ(samples(DRUVJ_DoIdct_8to1, {1, 1}), Bytes{140});
}

TEST(FastIdct, DitherAlternatesBetweenTwoPhases) {
  const auto next = [] {
    // A block of zeros would be flat 128, so what differs from that is the dither pattern itself.
    return samplesOf(DRUVJ_DoIdctDither, {8, 8}, aanMultipliers().data(), Block{});
  };
  const Bytes first = next();
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 8),
            (Bytes{132, 125, 130, 124, 131, 125, 130, 123}));
  EXPECT_NE(next(), first);
  // The phase is kept between calls, and the third call is back at the first pattern.
  EXPECT_EQ(next(), first);
  // A fourth call completes the second cycle, so the phase is left as it was found and a repeated
  // run in the same process sees the same first pattern.
  next();
}

TEST(FastIdct, LogIsTheFloor) {
  // Zero has no logarithm and gives -1. INT32_MAX is one short of 2 to the 31st, so its floor is
  // 30.
  for (const auto& [n, log] : {std::pair{0, -1}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {INT32_MAX, 30}}) {
    EXPECT_EQ(DRUVJ_LOGN(n), log);
  }
}

}  // namespace
}  // namespace nalvo::jpeg
