// Hue/saturation maps: what they do to colours, and how a profile reads and blends them.
#include "dng/pipeline/color/hue_sat_map.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>

#include "dng/pipeline/color/camera_profile.h"
#include "support/dng_builder.h"
#include "support/dng_errors.h"
#include "support/dng_images.h"

namespace nalvo::dng {
namespace {

using namespace test;
using Node = NalvoDngHueSatMap::HSBModify;
using Rgb = std::array<float, 3>;

// Builds a map of 6 hues, 60 degrees apart, 2 saturations and vals values, asking nodeAt for every
// node. The saturation changes fastest, then the hue, then the value: with vals = 2, i = 15 is
// saturation 1, hue 1, value 1.
NalvoDngHueSatMap mapOf(uint32_t vals, const std::function<Node(float, float, float)>& nodeAt) {
  NalvoDngHueSatMap map;
  map.setDivisions(6, 2, vals);
  for (uint32_t i = 0; i < 12 * vals; ++i) {
    const uint32_t hue = i / 2 % 6;
    const uint32_t val = i / 12;
    map.setDeltaKnownWriteable(hue, i % 2, val, nodeAt(hue, i % 2, val));
  }
  return map;
}

// The colour is taken by value because the map is applied in place, to a single pixel of three
// planes.
void expectMapped(const NalvoDngHueSatMap& map, Rgb color, const Rgb& expected,
                  uint32_t encoding = 0) {
  std::unique_ptr<NalvoDng1dTable> encode;
  std::unique_ptr<NalvoDng1dTable> decode;
  buildHueSatMapEncodingTable(encoding, encode, decode, false);
  doBaselineHueSatMap(color.data(), color.data(), 1, map, encode.get(), decode.get(), 3);
  EXPECT_THAT(color, testing::Pointwise(testing::FloatNear(1e-4F), expected));
}

NalvoDngHueSatMap uniform(Node node, uint32_t vals = 1) {
  return mapOf(vals, [node](float, float, float) { return node; });
}

TEST(HueSatMap, TurnsHuesByAnyAngle) {
  for (int i = 0; i < 24; ++i) {
    const Rgb color{static_cast<float>(noiseAt(i, 0)), static_cast<float>(noiseAt(i, 1)),
                    static_cast<float>(noiseAt(i, 2))};
    // The three angles differ by whole turns and all mean 120 degrees: red goes to green, green to
    // blue and blue to red.
    for (const float degrees : {120.0F, -240.0F, 840.0F}) {
      expectMapped(uniform({degrees, 1, 1}), color, {color[2], color[0], color[1]});
    }
    // One value division and several are both tried, since the value axis and its encoding only
    // matter in the second. Neutral nodes must give the colour back either way.
    expectMapped(uniform({0, 1, 1}, 1), color, color, kSrgbValueEncoding);
    expectMapped(uniform({0, 1, 1}, 3), color, color, kSrgbValueEncoding);
  }
  // In float, a full turn minus so small an angle rounds to the full turn itself, so wrapping can
  // land one past the last sector. An infinite turn ends at hue 0, and NaN scales end in black.
  expectMapped(uniform({-1e-6F, 1, 1}), {1, 0, 0}, {1, 0, 0});
  expectMapped(uniform({INFINITY, 1, 1}), {0, 1, 0}, {1, 0, 0});
  expectMapped(uniform({0, NAN, NAN}), {0, 1, 0}, {0, 0, 0});
}

TEST(HueSatMap, InterpolatesAlongEachAxis) {
  const auto byHue = mapOf(1, [](float hue, float, float) { return Node{0, 1, 1 - hue / 10}; });
  // This hue is 30 degrees, halfway between nodes with scales 1 and 0.9, hence 0.95. The next
  // colour, at 330 degrees, lies between 0.5 and 1, hence 0.75.
  expectMapped(byHue, {1, 0.5F, 0}, {0.95F, 0.475F, 0});
  expectMapped(byHue, {1, 0, 0.5F}, {0.75F, 0, 0.375F});  // between the last hue and the first
  // At saturation 0 the value scale counts as 1, whatever the node was given. Saturation 0.5 is
  // therefore scaled by (1 + 0.5) / 2 = 0.75, and a gray does not change.
  expectMapped(uniform({0, 1, 0.5F}), {1, 0.5F, 0.5F}, {0.75F, 0.375F, 0.375F});
  expectMapped(uniform({0, 3, 0.5F}), {0.4F, 0.4F, 0.4F}, {0.4F, 0.4F, 0.4F});

  const auto byValue = mapOf(3, [](float, float, float val) { return Node{0, val / 2, 1}; });
  // The three value nodes carry saturation scales 0, 0.5 and 1. A value of 0.25 falls halfway
  // between the first two, so the scale is 0.25 and the low channels become 0.25 * 0.75 = 0.1875.
  // With sRGB encoding 0.21404 counts as 0.5 and meets the middle node.
  expectMapped(byValue, {0.25F, 0, 0}, {0.25F, 0.1875F, 0.1875F});
  expectMapped(byValue, {0.21404F, 0, 0}, {0.21404F, 0.10702F, 0.10702F}, kSrgbValueEncoding);
}

TEST(CameraProfile, ReadsItsTablesAndBlendsThemForAWhite) {
  // The tables below point into these floats by byte offset: offset 4 starts at 10, offset 16 at
  // the second 1, and offset 40 at 0.25.
  const Bytes data = OpcodeParameters().f32({0, 10, 2, 3, 1, 1, 7, 30, 4, 5, 0.25F, 0.5F}).data;
  const NalvoDngStream stream(data.data(), data.size());
  NalvoDngCameraProfileInfo info;
  info.bigEndian = true;
  info.calibrationIlluminant1 = 21;
  info.calibrationIlluminant2 = 17;
  info.colorMatrix1 = NalvoDngMatrix3x3(1, 1.5, 1);
  info.colorMatrix2 = NalvoDngMatrix3x3(1, 1.00504, 1);
  info.hueSatMapDivisions = {1, 2, 1};
  info.hueSatMapData1 = {TagType::Float, 3, 4};  // without the nodes of saturation 0
  info.hueSatMapData2 = {TagType::Float, 6, 16};
  info.toneCurve = {TagType::Float, 2, 40};
  NalvoDngCameraProfile profile;
  profile.parse(stream, info);

  // The first matrix is divided by 1.5 and rounded to four decimals. The second is already close
  // to 1 and is only rounded, from 1.00504 to 1.005.
  EXPECT_TRUE(profile.first.colorMatrix.isAlmostEqual(NalvoDngMatrix3x3(0.6667, 1, 0.6667), 1e-9));
  EXPECT_TRUE(profile.second.colorMatrix.isAlmostEqual(NalvoDngMatrix3x3(1, 1.005, 1), 1e-9));
  // Points are vertical, then horizontal, so the stored pair of input 0.25 and output 0.5 appears
  // swapped.
  EXPECT_THAT(profile.toneCurve, testing::ElementsAre(NalvoDngPointReal64{0.5, 0.25}));
  // The left-out node of saturation 0 takes hue shift and saturation scale from its neighbour {10,
  // 2, 3}, but value scale 1. In the second table the stored 7 is replaced by 1 as well.
  EXPECT_EQ(profile.first.hueSatDeltas.node(0, 0, 0), (Node{10, 2, 1}));
  EXPECT_EQ(profile.second.hueSatDeltas.node(0, 0, 0), (Node{1, 1, 1}));
  // D50 is 23.4 % of the way from 6,500 K to 2,850 K in reciprocal temperature.
  EXPECT_NEAR(profile.getHueSatMapForWhite(kPcsWhite)->node(0, 1, 0).hueShift, 14.68, 0.01);

  // These divisions multiply to 2^32, which is 0 in 32 bits, so an unchecked product would look
  // like an empty map. The 2^30 nodes of the next case can be counted in 32 bits, but their size
  // in bytes cannot.
  info.hueSatMapDivisions = {0x10000, 0x10000, 1};
  EXPECT_EQ(errorOf([&] { profile.parse(stream, info); }), DngErrorCode::BadFormat);
  EXPECT_EQ(errorOf([&] { profile.lookTable.setDivisions(0x10000, 0x4000, 1); }),
            DngErrorCode::Overflow);
  // Maps with different divisions have no matching nodes to blend.
  EXPECT_EQ(errorOf([&] { NalvoDngHueSatMap::interpolate(uniform({}), uniform({}, 2), 0.25); }),
            DngErrorCode::Unknown);
}

}  // namespace
}  // namespace nalvo::dng
