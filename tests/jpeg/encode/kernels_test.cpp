// The vector kernels against their scalar forms, and those against plain arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "jpeg/encode/dct/forward_dct.h"
#include "jpeg/encode/dct/quantizers.h"
#include "jpeg/encode/entropy/block_coder.h"
#include "jpeg/encode/entropy/optimal_table.h"
#include "jpeg/encode/input/color_kernels.h"
#include "support/pictures.h"
#include "support/simd_targets.h"

namespace nalvo::test {
namespace {

using namespace encode;

// Holds the transform, quantizer, downsampler and entropy coder to exact arithmetic, and the
// vector forms to the same results on every SIMD target. basis gives one factor of the cosine
// transform, scaled so that a product of two sums to eight times the orthonormal coefficient: 64
// samples of -128 give -8192, not -1024. The transform's outputs keep that factor of 8, and the
// quantizer test divides by 8q to take it out again.
double basis(size_t frequency, size_t position) {
  return std::cos((2.0 * position + 1) * frequency * std::numbers::pi / 16) *
         (frequency == 0 ? 1 : std::numbers::sqrt2);
}

// Noise, and for each coefficient the two blocks that drive it furthest.
std::vector<Bytes> testBlocks() {
  std::vector<Bytes> blocks;
  for (uint32_t k = 0; k < 128; ++k) {
    blocks.push_back(randomBytes(64, k));
    Bytes& extreme = blocks.emplace_back(64);
    for (size_t i = 0; i < 64; ++i) {
      // Samples are white where the basis product is positive, which drives the coefficient to its
      // maximum. From k = 64 on black and white change places and drive it to its minimum.
      extreme[i] = (basis(k / 8 % 8, i / 8) * basis(k % 8, i % 8) > 0) == (k < 64) ? 255 : 0;
    }
  }
  return blocks;
}

TEST(ForwardDct, AllFormsAgreeWithTheDefinition) {
  for (const Bytes& samples : testBlocks()) {
    const uint8_t* rows[8];
    for (size_t i = 0; i < 8; ++i) rows[i] = &samples[8 * i];
    Block centered;
    convsamp(rows, 0, centered.data());
    Block accurate = centered;
    njpeg_fdct_islow(accurate.data());
    std::array<int32_t, 64> fast;
    std::ranges::copy(centered, fast.begin());
    njpeg_fdct_ifast(fast.data());

    // The fast transform leaves these factors in its output, one per direction: 1 for frequencies
    // 0 and 4, about 1.39 for 1 and 0.28 for 7. The exact value is multiplied by them before the
    // comparison.
    const auto fastGain = [](size_t f) {
      return f == 0 ? 1 : std::numbers::sqrt2 * std::cos(f * std::numbers::pi / 16);
    };
    for (size_t k = 0; k < 64; ++k) {
      double exact = 0;
      for (size_t i = 0; i < 64; ++i) {
        exact += (samples[i] - 128) * basis(k / 8, i / 8) * basis(k % 8, i % 8);
      }
      // In units eight times too large, 2 is a quarter of a coefficient step and the 60 allowed to
      // the fast form is 7.5 steps.
      ASSERT_NEAR(accurate[k], exact, 2);
      ASSERT_NEAR(fast[k], exact * fastGain(k / 8) * fastGain(k % 8), 60);
    }
    forEachSimdTarget([&] {
      Block vector;
      convsamp_neon(rows, 0, vector.data());
      njpeg_fdct_islow_neon(vector.data());
      ASSERT_EQ(vector, accurate);
    });
  }
}

TEST(Quantizer, EqualsRoundedDivision) {
  forEachSimdTarget([] {
    JEInfo encoder{};
    // Quality 50 leaves the table as given, so the divisor belongs to q itself.
    encoder.tables.quality = 50;
    for (int q = 1; q <= 255; ++q) {
      __ruv_jpeg_enc_set_quant_table(&encoder, Bytes(64, q).data(), 0);
      for (int first = 0; first <= 16384; first += 64) {
        Block input, expected, scalar, vector;
        for (int i = 0; i < 64; ++i) {
          // Blocks of 64 consecutive magnitudes cover 0 to 16384 without a gap. Every third value
          // is negative, and the pattern shifts from block to block so that signs move between
          // vector lanes.
          const int magnitude = std::min(first + i, 16384), sign = (i + first / 64) % 3 ? 1 : -1;
          input[i] = sign * magnitude;
          // Halves round away from zero: for q = 3, 12 gives (12 + 12) / 24 = 1 and 11 gives 23 /
          // 24 = 0.
          expected[i] = sign * ((magnitude + 4 * q) / (8 * q));
        }
        quantize(scalar.data(), &encoder.tables.divisors[0], input.data());
        quantize_neon(vector.data(), &encoder.tables.divisors[0], input.data());
        ASSERT_TRUE(scalar == expected && vector == expected) << q << " " << first;
      }
    }
  });
}

TEST(Downsampler, VectorFormCopiesTheEdgeWithoutReadingPastIt) {
  for (const uint32_t width : {1, 63, 64, 65, 150}) {
    const uint32_t blocks = (width + 15) / 16;
    const Bytes top = randomBytes(width, 1), bottom = randomBytes(width, 2);
    Bytes longTop = top, longBottom = bottom, expected(8 * blocks), actual(8 * blocks);
    // The scalar form gets rows already filled up with their last sample: a width of 65 needs 5
    // blocks, or 80 samples, 15 of them copies. The vector form gets the bare rows and must supply
    // those copies itself.
    longTop.resize(16 * blocks, top.back());
    longBottom.resize(16 * blocks, bottom.back());
    const uint8_t* longRows[] = {longTop.data(), longBottom.data()};
    const uint8_t* rows[] = {top.data(), bottom.data()};
    uint8_t* outputs[] = {expected.data(), actual.data()};
    h2v2_downsample(width, 2, 1, blocks, longRows, outputs);
    forEachSimdTarget([&] {
      h2v2_downsample_neon(width, 2, 1, blocks, rows, outputs + 1);
      EXPECT_EQ(actual, expected);
    });
  }
}

// Codes of sixteen ones before the largest values: every byte is 0xFF and gets stuffed.
TEST(BlockCoder, TheWorstBlockFitsItsRoom) {
  EncDerivedTbl table;
  table.codes.fill(0xFFFF);
  table.lengths.fill(16);
  Block block;
  block.fill(1023);
  forEachSimdTarget([&] {
    Bytes room(roomForBlocks(1));
    EncDest dest = EncDest::toMemory(room.data(), room.size());
    // Seven one bits are already waiting, the most that can remain short of a whole byte.
    EncWorkState state = {{{0x7F, 7}, {}}, &dest};
    ASSERT_TRUE(encode_one_block(&state, block.data(), -1024, &table, &table));
    // The DC difference is 1023 + 1024 = 2047, eleven ones. That makes 7 + (16 + 11) + 63 * (16 +
    // 10) = 1672 bits, or 209 bytes, doubled by the zero stuffed after each 0xFF.
    ASSERT_EQ(dest.used, 2 * 209);
    for (int64_t i = 0; i < dest.used; ++i) ASSERT_EQ(room[i], i % 2 == 0 ? 0xFF : 0);
  });
}

// Fibonacci counts make the deepest tree that there is, and reach far beyond 32 bits.
TEST(OptimalTable, LimitsAnyCountsToAFullCodeOfSixteenBits) {
  SymbolCounts counts{1, 2};
  constexpr size_t kSymbols = 80;
  for (size_t i = 2; i < kSymbols; ++i) counts[i] = counts[i - 1] + counts[i - 2];
  HuffmanCodeList list;
  druv_jpeg_gen_optimal_table(nullptr, &list, counts.data());
  size_t codes = 0, space = 0;
  for (size_t length = 1; length <= 16; ++length) {
    codes += list.bits[length];
    // A code of n bits takes up 2^(16 - n) of the 65,536 codes of sixteen bits, so the sum shows
    // whether room was wasted or used twice.
    space += size_t{list.bits[length]} << (16 - length);
  }
  EXPECT_EQ(codes, kSymbols);
  EXPECT_EQ(space, 0xFFFFU);  // all but the code of ones
  // The counts rise strictly, so there are no ties and the most frequent symbol, the last one, has
  // to come first.
  for (size_t i = 0; i < kSymbols; ++i) EXPECT_EQ(list.values[i], kSymbols - 1 - i);
}

}  // namespace
}  // namespace nalvo::test
