// The inverse DCTs that decodes use, against real arithmetic and against each other.
#include "jpeg/reconstruct/idct.h"

#include "jpeg/reconstruct/blocks.h"
#include "support/simd_targets.h"

namespace nalvo::jpeg {
namespace {

using test::bytesMatch;

// Pairs one kernel with the table width it reads, the size it writes and the function that
// computes what it should give.
struct Member {
  const char* name;
  IDctFunc idct;
  Size size;
  // Must agree with the type that the kernel reads. The table travels as a const void*, so the
  // compiler cannot notice a wrong flag here.
  bool wide;
  Bytes (*reference)(const Block&, Size);
};

// The order is relied on below: entry 0 is compared with the scalar model, 1 and 2 are paired with
// 3 and 4, and the first three are taken as the saturating ones. Append new kernels at the end.
const Member kMembers[] = {
    {"islow", DRUVJ_DoIdct_islow, {8, 8}, false, realTransform},
    {"4x4_Prog", DRUVJ_DoIdct_4x4_Prog, {4, 4}, false, realMeans},
    {"2x2_Prog", DRUVJ_DoIdct_2x2_Prog, {2, 2}, false, realMeans},
    {"4x4_t", DRUVJ_DoIdct_4x4_t, {4, 4}, true, realMeans},
    {"2x2_t", DRUVJ_DoIdct_2x2_t, {2, 2}, true, realMeans},
    {"4x4", DRUVJ_DoIdct_4x4, {4, 4}, true, realTransform},
    {"2x2", DRUVJ_DoIdct_2x2, {2, 2}, true, realTransform},
    {"1x1", DRUVJ_DoIdct_1x1, {1, 1}, true, realTransform},
    {"8x4", DRUVJ_DoIdct_8x4, {8, 4}, false, realTransform},
    {"4x8", DRUVJ_DoIdct_4x8, {4, 8}, false, realTransform},
    {"4x2", DRUVJ_DoIdct_4x2, {4, 2}, false, realTransform},
    {"2x4", DRUVJ_DoIdct_2x4, {2, 4}, false, realTransform},
    {"2x1", DRUVJ_DoIdct_2x1, {2, 1}, false, realTransform},
    {"1x2", DRUVJ_DoIdct_1x2, {1, 2}, false, realTransform},
};

Bytes samplesBy(const Member& member, const Block& block,
                const RangeLimitTable& limit = kRangeLimit) {
  const Multipliers tables = multipliersFor();
  // Only an address into the local tables is kept, so they have to live until samplesOf has
  // returned.
  const void* table = member.wide ? static_cast<const void*>(&tables.wide) : &tables.narrow;
  return samplesOf(member.idct, member.size, table, block, limit);
}

TEST(Idct, IsWithinOneOfTheRealTransform) {
  test::forEachSimdTarget([] {
    // The generator is made anew with its default seed for each target, so every target is given
    // the same blocks.
    std::mt19937 random;
    for (const Member& member : kMembers) {
      for (int i = 0; i < 20; ++i) {
        const Block block = plausibleBlock(random);
        ASSERT_TRUE(bytesMatch(samplesBy(member, block), member.reference(block, member.size), 1))
            << member.name;
      }
    }
  });
}

TEST(Idct, ARunEqualsItsBlocksOneByOne) {
  constexpr uint32_t kCount = 7;
  test::forEachSimdTarget([] {
    std::mt19937 random;
    for (const Member& member : kMembers) {
      std::vector<Block> blocks;
      while (blocks.size() < kCount) {
        // Blocks 0, 3 and 6 are hostile, so both ends of the run hold one and each plausible block
        // lies next to one; a kernel that lets neighbours affect each other shows up here.
        blocks.push_back(blocks.size() % 3 == 0 ? hostileBlock(random) : plausibleBlock(random));
      }
      ComponentTransform transform{.multipliers = multipliersFor()};
      installIdct(transform, member.idct);
      const auto [width, height] = member.size;
      // The run is one picture, seven blocks wide and one high. Block i starts at column i *
      // width, which is where the crop below takes it from.
      const Bytes run = collectSamples({kCount * width, height}, [&](SampleRows rows, uint32_t x) {
        transform.run(blocks.data(), kCount, rows, x);
      });
      for (uint32_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(test::cropPixels(run, kCount * width, 1, i * width, 0, width, height),
                  samplesBy(member, blocks[i]))
            << member.name << ", block " << i;
      }
    }
  });
}

// One pass of the accurate transform, with the sums that its 16-bit lanes form.
std::array<int32_t, 8> accuratePass(const std::array<int16_t, 8>& y) {
  // Wraps the sum to 16 bits before widening it: 30000 + 10000 becomes -25536. The 64-bit result
  // keeps the products that follow from overflowing in the model itself.
  const auto sum = [](int a, int b) -> int64_t { return static_cast<int16_t>(a + b); };
  const int64_t a = sum(y[2], y[6]) * 4433, t2 = a - y[6] * 15137, t3 = a + y[2] * 6270;
  const int64_t t0 = sum(y[0], y[4]) * 8192, t1 = sum(y[0], -y[4]) * 8192;
  const int64_t z1 = sum(y[7], y[1]) * -7373, z2 = sum(y[5], y[3]) * -20995;
  // The inner additions are plain int and only the total is wrapped. Wrapping after each addition
  // would give the same, since the low 16 bits do not depend on when it is done.
  const int64_t z5 = sum(y[7] + y[3], y[5] + y[1]) * 9633;
  const int64_t z3 = sum(y[7], y[3]) * -16069 + z5, z4 = sum(y[5], y[1]) * -3196 + z5;
  const int64_t even[] = {t0 + t3, t1 + t2, t1 - t2, t0 - t3};
  const int64_t odd[] = {y[1] * 12299 + z1 + z4, y[3] * 25172 + z2 + z3, y[5] * 16819 + z2 + z4,
                         y[7] * 2446 + z1 + z3};
  std::array<int32_t, 8> x{};
  for (int i = 0; i < 4; ++i) {
    // Outputs i and 7 - i share their even half and differ in the sign of the odd half. The cast
    // then keeps the low 32 bits.
    x[i] = static_cast<int32_t>(even[i] + odd[i]);
    x[7 - i] = static_cast<int32_t>(even[i] - odd[i]);
  }
  return x;
}

// Columns go first and rows second. The order matters because the intermediate values are rounded
// and cut to 16 bits, so the two orders can differ.
Bytes accurateByScalars(const Block& block) {
  std::array<std::array<int16_t, 8>, 8> work{};
  for (int column = 0; column < 8; ++column) {
    std::array<int16_t, 8> y{};
    for (int row = 0; row < 8; ++row) {
      // The product is cut to 16 bits as well, so a hostile coefficient can already wrap before
      // the first pass.
      y[row] = static_cast<int16_t>(block[row * 8 + column] * kQuantizers[row * 8 + column]);
    }
    const auto x = accuratePass(y);
    for (int row = 0; row < 8; ++row) {
      // Adding 1024, half of 2048, rounds the shift. It is done in 64 bits because x may lie close
      // to the 32-bit limit. A lone first value of 80 gives 80 * 8192 = 655360, and so 320.
      work[row][column] = static_cast<int16_t>((int64_t{x[row]} + 1024) >> 11);
    }
  }
  Bytes samples;
  for (const auto& row : work) {
    for (const int32_t x : accuratePass(row)) {
      // The low 16 bits are dropped without rounding, and only the last two bits are rounded.
      // Carrying on with 320: 2621440 >> 16 is 40, (40 + 2) >> 2 is 10, and the sample is 138.
      samples.push_back(static_cast<uint8_t>(std::clamp(((x >> 16) + 2) >> 2, -128, 127) + 128));
    }
  }
  return samples;
}

TEST(Idct, TheAccurateKernelIsExactEvenWhereItOverflows) {
  test::forEachSimdTarget([] {
    std::mt19937 random;
    for (int i = 0; i < 400; ++i) {
      const Block block = i % 2 == 0 ? hostileBlock(random) : plausibleBlock(random);
      // No tolerance here: the model repeats the wrapping too, so hostile blocks have to match to
      // the bit.
      ASSERT_EQ(samplesBy(kMembers[0], block), accurateByScalars(block));
    }
  });
}

TEST(Idct, TheReducedTransformsAgreeInBothWidths) {
  std::mt19937 random;
  for (int i = 0; i < 200; ++i) {
    // Plausible blocks only. Far out of range the two sides differ by design, as entries 1 and 2
    // saturate while 3 and 4 go through the limit table.
    const Block block = plausibleBlock(random);
    ASSERT_EQ(samplesBy(kMembers[1], block), samplesBy(kMembers[3], block));
    ASSERT_EQ(samplesBy(kMembers[2], block), samplesBy(kMembers[4], block));
  }
}

TEST(Idct, KernelsSaturateWhereTheOthersWrapThroughTheirTable) {
  const struct {
    int16_t dequantised;
    uint8_t saturated, wrapped, narrowed;
  } cases[] = {{80, 138, 138, 137},
               {-8, 127, 127, 128},
               {-1200, 0, 0, 23},
               {1200, 255, 255, 233},
               {4200, 255, 0, 23}};
  for (const auto& c : cases) {
    // Only the first coefficient is set, so every sample of the block has the same value. The
    // division is undone by the dequantisation only if it leaves no remainder, which a new case
    // has to respect.
    const Block block{static_cast<int16_t>(c.dequantised / kQuantizers[0])};
    for (size_t i = 0; i < std::size(kMembers); ++i) {
      const Member& member = kMembers[i];
      SCOPED_TRACE(testing::Message() << member.name << " of " << c.dequantised);
      // The first three kernels clamp by themselves, so passing another limit table must not
      // change their result.
      const bool saturates = i < 3;
      const size_t area = size_t{member.size.width} * member.size.height;
      EXPECT_EQ(samplesBy(member, block), Bytes(area, saturates ? c.saturated : c.wrapped));
      EXPECT_EQ(samplesBy(member, block, kNarrowChromaLimit),
                Bytes(area, saturates ? c.saturated : c.narrowed));
    }
  }
}

TEST(Idct, ThreeEighthsSamplesTheFullTransform) {
  std::array<int32_t, kBlockArea> flat{};
  flat.fill(4096);
  Block known{100};
  // Index 24 is row 3, column 0. With nothing set in the other columns the samples are equal along
  // a row and change only from row to row.
  known[24] = 50;
  EXPECT_EQ(samplesOf(DRUVJ_DoIdct_8to3, {3, 3}, flat.data(), known),
            (Bytes{146, 146, 146, 144, 144, 144, 142, 142, 142}));

  std::mt19937 random;
  const Multipliers tables = multipliersFor({Scale::kEighth, 3});
  for (int i = 0; i < 20; ++i) {
    const Block block = plausibleBlock(random, 3, 4);
    const Bytes expected = realSamples({3, 3}, [&](uint32_t x, uint32_t y) {
      // Rows 0, 4 and 6 are picked as they are, while columns are averaged in pairs: 0 with 1, 3
      // with 4, and 6 with 7.
      const uint32_t row = std::array{0, 4, 6}[y];
      return (realSample(block, {8, 8}, 3 * x, row) + realSample(block, {8, 8}, 3 * x + 1, row)) /
             2;
    });
    ASSERT_TRUE(
        bytesMatch(samplesOf(DRUVJ_DoIdct_8to3, {3, 3}, tables.wide.data(), block), expected, 2));
  }
}

}  // namespace
}  // namespace nalvo::jpeg
