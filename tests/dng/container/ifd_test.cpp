// The tags, defaults and tile geometry of an image file directory.
#include "dng/container/ifd.h"

#include "dng/container/parsed.h"

namespace nalvo::dng {
namespace {

using namespace test;
using testing::ElementsAre;

// Checks how a directory fills in missing or unusable tags, rejects malformed ones and lays out
// its strips and tiles. Each case is a small raw image, 10 wide and 8 high, with some tags
// changed, of which IFD0 is examined after the walk.
NalvoDngIFD ifdWith(const std::map<Tag, TagValue>& tags) { return parsed(dngWith(tags)).ifds[0]; }

TEST(Ifd, DefaultsFollowFromOtherTags) {
  const NalvoDngIFD ifd = ifdWith({{Tag::BitsPerSample, shorts({64})},
                                   {Tag::WhiteLevel, {}},
                                   {Tag::Compression, shorts({0})},
                                   {Tag::PlanarConfiguration, shorts({2})},
                                   {Tag::ActiveArea, shorts({1, 2, 7, 9})},
                                   {Tag::DefaultCropSize, rationals({0, 0, 0, 1})},
                                   {Tag::AntiAliasStrength, rationals({3, 2})}});
  // The default white level is 2^bits - 1, with 64 bits cut to 32. For float samples it is 1.0.
  EXPECT_EQ(ifd.whiteLevel[0], 4294967295.0);
  EXPECT_EQ(ifd.getPixelType(), PixelType::Uint32);
  EXPECT_EQ(ifd.compression, Compression::None);
  EXPECT_EQ(ifd.planarConfiguration, PlanarConfiguration::Interleaved);
  // The active area is 7 wide and 6 high. 0/0 is no valid size, so the width 7 replaces it, while
  // 0/1 is a valid fraction and stays.
  EXPECT_EQ(ifd.defaultCropSize, (UrationalPair{{7, 1}, {0, 1}}));
  EXPECT_EQ(ifd.antiAliasStrength, (NalvoDngUrational{1, 1}));
  EXPECT_EQ(ifdWith({{Tag::SampleFormat, shorts({3})}, {Tag::WhiteLevel, {}}}).whiteLevel[0], 1.0);
}

TEST(Ifd, PatternsAreTakenOnlyInTheirDeclaredShape) {
  const NalvoDngIFD ifd = ifdWith({{Tag::CfaRepeatPatternDim, shorts({2, 3})},
                                   {Tag::CfaPattern, bytes({0, 1, 2, 3, 4, 5})},
                                   {Tag::BlackLevelRepeatDim, shorts({2, 1})},
                                   {Tag::BlackLevel, rationals({1, 2, 9, 4})}});
  // Two rows of three, so the second row starts at the fourth value. The black levels, 1/2 and
  // 9/4, fall on two rows of one.
  EXPECT_THAT(ifd.cfaPattern[1], ElementsAre(3, 4, 5, 255, 255, 255, 255, 255));
  EXPECT_EQ(ifd.blackLevel[1][0][0], 2.25);

  // Colours stored as shorts, two black levels without a matching repeat size, and an area with
  // three edges are dropped, and the defaults hold.
  const NalvoDngIFD odd = ifdWith({{Tag::CfaPattern, shorts({0, 1, 1, 2})},
                                   {Tag::BlackLevel, shorts({5, 5})},
                                   {Tag::ActiveArea, shorts({1, 1, 5})}});
  EXPECT_EQ(odd.cfaPattern, blankCfaPattern());
  EXPECT_EQ(odd.blackLevel, BlackLevels{});
  EXPECT_EQ(odd.activeArea, (NalvoDngRect{0, 0, 8, 10}));
}

TEST(Ifd, MaskedAreasMustLieApartInTheBorder) {
  // The border is the top two rows and the left two columns. Bottom and right edges are exclusive,
  // so the first two areas touch at row 2 without overlapping. Of five good areas four are kept,
  // but one bad or incomplete area discards the whole list.
  const std::pair<std::vector<uint16_t>, uint32_t> cases[] = {
      {{0, 0, 2, 10, 2, 0, 8, 2}, 2},
      {{0, 0, 1, 1, 0, 1, 1, 2, 0, 2, 1, 3, 0, 3, 1, 4, 0, 4, 1, 5}, 4},
      {{0, 0, 2, 10, 1, 0, 8, 2}, 0},  // overlap
      {{0, 0, 3, 10}, 0},              // in the active area
      {{0, 0, 2, 11}, 0},              // outside the image
      {{0, 0, 2, 10, 2, 0}, 0},
  };
  for (const auto& [edges, count] : cases) {
    EXPECT_EQ(ifdWith({{Tag::ActiveArea, shorts({2, 2, 8, 10})}, {Tag::MaskedAreas, shorts(edges)}})
                  .maskedAreaCount,
              count);
  }
}

TEST(Ifd, StripsEndWithTheImageAndTilesDoNot) {
  // Strip 2 starts at row 6 and would end at 9, but the image ends at 8.
  EXPECT_EQ(ifdWith({{Tag::RowsPerStrip, longs({3})}}).getTileArea(2, 0),
            (NalvoDngRect{6, 0, 8, 10}));
  // Rounding up with (8 + UINT32_MAX - 1) / UINT32_MAX in 32 bits would wrap and give no strip.
  const NalvoDngIFD oneStrip = ifdWith({{Tag::RowsPerStrip, longs({UINT32_MAX})}});
  EXPECT_EQ(oneStrip.TilesDown(), 1U);
  EXPECT_EQ(oneStrip.getTileArea(0, 0), (NalvoDngRect{0, 0, 8, 10}));

  DngDirectory dng = linearDng(10, 8);
  dng.image->tileWidth = dng.image->tileHeight = 6;
  NalvoDngIFD tiled = parsed(dng.set(Tag::BitsPerSample, shorts({12, 12, 12}))).ifds[0];
  EXPECT_EQ(tiled.getTilesAcross(), 2U);
  EXPECT_EQ(tiled.getTileArea(1, 1), (NalvoDngRect{6, 6, 12, 12}));
  // 10 pixels * 3 samples * 12 bits = 45 bytes a row, for three rows.
  EXPECT_EQ(tiled.getTileByteCount({0, 0, 3, 10}), 135U);
  // 2^32 pixels of 36 bits need more bytes than 32 bits can count.
  EXPECT_EQ(errorOf([&] {
              tiled.getTileByteCount({0, 0, 1 << 16, 1 << 16});
            }),
            DngErrorCode::Overflow);
  // One more than a signed 32-bit integer holds, so even the first tile is refused.
  tiled.tileWidth = 1U << 31;
  EXPECT_EQ(errorOf([&] { tiled.getTileArea(0, 0); }), DngErrorCode::BadFormat);
}

}  // namespace
}  // namespace nalvo::dng
