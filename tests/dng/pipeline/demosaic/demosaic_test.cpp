// Both demosaics against plain formulas, and the choice between them.
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "dng/pipeline/demosaic/mosaic_info.h"
#include "support/dng_errors.h"
#include "support/dng_images.h"
#include "support/simd_targets.h"

namespace nalvo::dng {
namespace {

using namespace test;

// Digits are planes, read row by row. In the sparse 4 by 4 pattern planes 0 and 2 have one cell
// each, so their nearest samples are up to several pixels away.
constexpr std::string_view kBayer = "0112";
constexpr std::string_view kSixBySix = "110112112110201021112110110112021201";
constexpr std::string_view kFourColors = "0132";
constexpr std::string_view kSparse = "0111111111211111";

// The cells are colour digits, row by row, of a square pattern.
NalvoDngMosaicInfo mosaicOf(std::string_view cells, uint32_t layout = 1) {
  NalvoDngMosaicInfo mosaic;
  const auto side = static_cast<uint32_t>(std::sqrt(cells.size()));
  mosaic.repeat = {side, side};
  for (size_t i = 0; i < cells.size(); ++i) mosaic.pattern[i / side][i % side] = cells[i] - '0';
  // Only the four-colour pattern gets four planes, so a digit above 2 in any other pattern names a
  // colour that does not exist.
  mosaic.colorPlanes = cells == kFourColors ? 4 : 3;
  mosaic.planeColors = {0, 1, 2, 3};
  mosaic.layout = static_cast<CfaLayout>(layout);
  return mosaic;
}

// Without a shrunk size the mosaic is interpolated at its full size, otherwise it is reduced with
// a scale of 2 by 2. The mosaic is a copy because postParse() works on it for this source, and it
// must run before the sizes are asked for.
NalvoDngImage demosaiced(NalvoDngMosaicInfo mosaic, const NalvoDngImage& source,
                         NalvoDngPoint shrunkSize = {}, const StageContext& context = {}) {
  mosaic.postParse(source, {});
  const bool shrinks = shrunkSize.v > 0;
  const NalvoDngPoint size = shrinks ? shrunkSize : mosaic.getDstSize(kNoDownScale);
  NalvoDngImage result({0, 0, size.v, size.h}, mosaic.colorPlanes, source.pixelType());
  mosaic.interpolate(context, source, result, shrinks ? NalvoDngPoint{2, 2} : kNoDownScale);
  return result;
}

TEST(Demosaic, BayerIsTheMeanOfTheNearestSamplesWithAMirroredBorder) {
  const NalvoDngMosaicInfo mosaic = mosaicOf("1201");
  forEachSimdTarget([&] {
    for (const PixelType type : {PixelType::Uint16, PixelType::Float}) {
      // Sizes are rows, then columns. 47 columns leave a rest after whole vectors, and the small
      // ones consist mostly of border.
      for (const NalvoDngPoint size : {NalvoDngPoint{9, 47}, {2, 2}, {4, 3}}) {
        const NalvoDngImage source = imageOf(size.v, size.h, 1, type, noiseBelow(65536));
        // The mirror does not repeat the edge sample: with side 4, -1 maps to 1 and 4 maps to 2.
        // Odd positions stay odd, so a mirrored sample keeps the colour the pattern expects.
        const auto mirror = [](int at, int side) { return side - 1 - abs(side - 1 - abs(at)); };
        const auto expected = [&](int row, int col, uint32_t plane) {
          // A colour that the cell itself holds is taken unchanged. Any other is averaged over the
          // 3 by 3 neighbourhood, which holds two or four samples of it.
          const int reach = mosaic.pattern[row % 2][col % 2] == plane ? 0 : 1;
          double sum = 0;
          int count = 0;
          for (int y = row - reach; y <= row + reach; ++y) {
            for (int x = col - reach; x <= col + reach; ++x) {
              // The mask gives 1 for -1, where the remainder would give -1 and index outside the
              // pattern.
              if (mosaic.pattern[y & 1][x & 1] != plane) continue;
              sum += samplesOf(source)(mirror(y, size.v), mirror(x, size.h), 0);
              ++count;
            }
          }
          return type == PixelType::Float ? sum / count : std::floor(sum / count + 0.5);
        };
        EXPECT_TRUE(imageMatches(demosaiced(mosaic, source), expected));
      }
    }
  });
}

// The planes get 65535, 45534, 25533 and 5532. The first is the 16-bit maximum, so weights that
// add up to more than 1 would overflow or clip.
double colorConstant(int, int, uint32_t plane) { return 65535 - 20001.0 * plane; }

TEST(Demosaic, AConstantForEachColourComesOutEverywhere) {
  for (const std::string_view cells : {kBayer, kSixBySix, kFourColors, kSparse}) {
    for (const PixelType type : {PixelType::Uint16, PixelType::Float}) {
      const NalvoDngMosaicInfo mosaic = mosaicOf(cells);
      const uint32_t side = mosaic.repeat.rows;
      const NalvoDngImage source = imageOf(30, 45, 1, type, [&](int row, int col, uint32_t) {
        return colorConstant(0, 0, mosaic.pattern[row % side][col % side]);
      });
      for (uint32_t layout = 1; layout <= 9; ++layout) {
        EXPECT_TRUE(imageMatches(demosaiced(mosaicOf(cells, layout), source), colorConstant))
            << cells << " in layout " << layout;
      }
      // Here the reduced sizes cover even and uneven ratios, down to a single pixel that stands
      // for the whole picture.
      for (const NalvoDngPoint size : {NalvoDngPoint{20, 30}, {15, 22}, {6, 9}, {1, 1}}) {
        EXPECT_TRUE(imageMatches(demosaiced(mosaic, source, size), colorConstant)) << cells;
      }
      // The region starts at row 1 and column 5, so the pattern has to be shifted by its origin.
      // Taking the part's first sample for the pattern's first cell would swap the colours.
      const StageContext region{.readArea = {1, 5, 20, 40}};
      const NalvoDngImage part = source.cut(region.readArea);
      EXPECT_TRUE(imageMatches(demosaiced(mosaic, part, {}, region), colorConstant)) << cells;
      EXPECT_TRUE(imageMatches(demosaiced(mosaic, part, {5, 9}, region), colorConstant)) << cells;
    }
  }
}

// A second plane sends every sample down the scalar road.
TEST(Demosaic, VectorsAgreeWithSingleSamplesAtAnySize) {
  forEachSimdTarget([] {
    for (const std::string_view cells : {kBayer, kSixBySix, kSparse}) {
      for (const uint32_t layout : {1, 2, 5, 7}) {
        // Several sizes are narrower or lower than the kernels, so a pixel can need mirrored
        // samples on both sides at once.
        for (const NalvoDngPoint size : {NalvoDngPoint{13, 53}, {1, 1}, {1, 40}, {5, 1}, {3, 5}}) {
          const auto sourceOf = [&](uint32_t planes) {
            return imageOf(size.v, size.h, planes, PixelType::Uint16, noiseBelow(65536));
          };
          const NalvoDngMosaicInfo mosaic = mosaicOf(cells, layout);
          EXPECT_TRUE(imageMatches(demosaiced(mosaic, sourceOf(1)),
                                   samplesOf(demosaiced(mosaic, sourceOf(2)))));
        }
      }
    }
  });
}

// Every kernel is balanced around its pixel, so a slope shows one that is not.
TEST(Demosaic, ASlopeStaysASlopeInLargeAndStaggeredPatterns) {
  const auto slope = [](double y, double x) { return 1000 + 8 * y + 20 * x; };
  for (const std::string_view cells : {kBayer, kSixBySix, kSparse}) {
    for (uint32_t layout = 1; layout <= 5; ++layout) {
      const NalvoDngImage source = imageOf(36, 37, 1, PixelType::Uint16, [&](int y, int x, int) {
        // The slope is evaluated where a staggered sample really lies. Layouts 2 and 3 double the
        // rows and move every other column down by one, layouts 4 and 5 double the columns and
        // move every other row. The parity of the layout number decides whether the even or the
        // odd ones move.
        if (layout == 1) return slope(y, x);
        return layout <= 3 ? slope(2 * y + (x + layout) % 2, x)
                           : slope(y, 2 * x + (y + layout) % 2);
      });
      const NalvoDngImage result = demosaiced(mosaicOf(cells, layout), source);
      // A mirrored border bends the slope, so 12 pixels are cut off on each side, and the
      // comparison adds them back to the coordinates.
      const NalvoDngImage inner =
          result.cut({12, 12, result.bounds().bottom - 12, result.bounds().right - 12});
      EXPECT_TRUE(imageMatches(
          inner, [&](int y, int x, int) { return slope(y + 12, x + 12); }, 1))
          << cells << " in layout " << layout;
    }
  }
}

TEST(Demosaic, TheFastOneAveragesEvenBlocks) {
  const NalvoDngImage source = imageOf(20, 20, 1, PixelType::Uint16, noiseBelow(65536));
  const NalvoDngMosaicInfo mosaic = mosaicOf(kBayer);
  EXPECT_TRUE(
      imageMatches(demosaiced(mosaic, source, {4, 4}), [&](int row, int col, uint32_t plane) {
        double sum = 0;
        for (int i = 0; i < 16; ++i) {
          if (mosaic.pattern[i / 4 % 2][i % 2] != plane) continue;
          // Each result pixel spans 5 source pixels, and its block starts at the even position at
          // or below that: 0, 4, 10 and 14. A 4 by 4 block then holds 8 samples of plane 1 and 4
          // of each other plane.
          sum += samplesOf(source)((5 * row & ~1) + i / 4, (5 * col & ~1) + i % 4, 0);
        }
        return std::floor(sum / (plane == 1 ? 8 : 4) + 0.5);
      }));
}

TEST(MosaicInfo, ChoosesTheSafeDownScaleNearestThePreferredSize) {
  NalvoDngMosaicInfo mosaic = mosaicOf(kBayer);
  mosaic.croppedSize = {4000, 6000};
  EXPECT_EQ(mosaic.getDownScale(0, 0, 1), kNoDownScale);
  EXPECT_EQ(mosaic.getDownScale(0, 5000, 1), kNoDownScale);
  // The long side decides: 6000 / 1500 = 4. With a minimum of 1600 that result would be too small,
  // so the next call settles for 3, which leaves 2000.
  EXPECT_EQ(mosaic.getDownScale(0, 1500, 1), (NalvoDngPoint{4, 4}));
  EXPECT_EQ(mosaic.getDownScale(1600, 1500, 1), (NalvoDngPoint{3, 3}));
  EXPECT_EQ(mosaic.getDownScale(0, 1, 1), (NalvoDngPoint{64, 64}));
  mosaic.aspectRatio = 2;
  // With an aspect ratio of 2 the vertical scale doubles, so that the reduced picture has square
  // pixels.
  EXPECT_EQ(mosaic.getDownScale(0, 1500, 1), (NalvoDngPoint{8, 4}));
  // A 2 by 2 block of this pattern can hold nothing but plane 1, as its top left corner does. A 3
  // by 3 block there has all three colours.
  EXPECT_FALSE(mosaicOf(kSixBySix).isSafeDownScale({2, 2}));
  EXPECT_TRUE(mosaicOf(kSixBySix).isSafeDownScale({3, 3}));
}

TEST(MosaicInfo, RefusesPatternsThatCannotBeDemosaiced) {
  const NalvoDngImage source = imageOf(8, 8, 1, PixelType::Uint16, noiseBelow(9));
  // The first pattern lacks plane 2 and the second names an unknown colour 7. The other two get a
  // repeat with zero columns and one with nine rows.
  std::vector<NalvoDngMosaicInfo> broken{mosaicOf("0110"), mosaicOf("0172"), mosaicOf(kBayer),
                                         mosaicOf(kBayer)};
  broken[2].repeat = {2, 0};
  broken[3].repeat = {9, 2};
  for (const NalvoDngMosaicInfo& mosaic : broken) {
    EXPECT_EQ(errorOf([&] { demosaiced(mosaic, source); }), DngErrorCode::BadFormat);
    // The reducing path must refuse the same patterns, as it does not run through the full
    // interpolation.
    EXPECT_EQ(errorOf([&] { demosaiced(mosaic, source, {2, 2}); }), DngErrorCode::BadFormat);
  }
  // Layouts end at 9. The pattern itself is valid here, and the error is a different one from that
  // of a broken pattern.
  EXPECT_EQ(errorOf([&] { demosaiced(mosaicOf(kBayer, 10), source); }), DngErrorCode::Unknown);
}

}  // namespace
}  // namespace nalvo::dng
