// Filling, blending and applying hue/saturation maps.
#include "dng/pipeline/color/hue_sat_map.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dng/base/area_kernels.h"
#include "dng/base/buffer_size.h"
#include "dng/pipeline/color/gamma.h"

namespace nalvo::dng {
namespace {

using HSBModify = NalvoDngHueSatMap::HSBModify;

// Hues count the sectors of the colour hexagon, from red.
constexpr float kSectors = 6.0F;
// Maps store hue shifts in degrees, while colours here count sectors of 60 degrees, so a shift of
// 30 is half a sector.
constexpr float kSectorsPerDegree = kSectors / 360.0F;

// The value is the greatest channel, and the saturation is the gap between greatest and least,
// divided by the value.
struct Hsv {
  float hue;
  float sat;
  float val;
};

void require(bool holds) {
  if (!holds) Throw_dng_error(DngErrorCode::Unknown);
}

// The weights are used as given, so callers pass two that sum to 1.
HSBModify blend(float weightA, const HSBModify& a, float weightB, const HSBModify& b) {
  return {weightA * a.hueShift + weightB * b.hueShift, weightA * a.satScale + weightB * b.satScale,
          weightA * a.valScale + weightB * b.valScale};
}

// Into [0, 6). A tiny negative hue plus 6 rounds to 6, which is red again.
float wrapHue(float hue) {
  if (hue >= 0.0F && hue < kSectors) return hue;
  // The remainder keeps the sign, so -7.5 becomes -1.5 and then 4.5. NaN fails every comparison
  // and ends as 0, which keeps the sector index of storeAsRgb within its table.
  if (std::abs(hue) >= kSectors) hue = std::fmod(hue, kSectors);
  if (hue < 0.0F) hue += kSectors;
  return hue < kSectors ? hue : 0.0F;
}

Hsv toHsv(float red, float green, float blue) {
  const float most = std::max({red, green, blue});
  const float gap = most - std::min({red, green, blue});
  // Grays leave here, before the divisions by the gap and by the greatest channel.
  if (!(gap > 0.0F)) return {0.0F, 0.0F, most};
  // For (0.2, 0.4, 0.8) blue is greatest and the gap is 0.6, so the hue is -0.2 / 0.6 + 4 = 3.67
  // and the saturation 0.75. Reds that lean towards blue come out negative, and wrapHue moves them
  // up to between 5 and 6.
  const float hue = most == red     ? (green - blue) / gap
                    : most == green ? (blue - red) / gap + 2.0F
                                    : (red - green) / gap + 4.0F;
  return {wrapHue(hue), gap / most, most};
}

void storeAsRgb(Hsv color, float* rgb) {
  if (!(color.sat > 0.0F)) {
    std::fill_n(rgb, 3, color.val);
    return;
  }
  enum Level : uint8_t { Top, Rising, Bottom, Falling };
  // For each sector, the level that red, green and blue take. Hue 3.67 with saturation 0.75 and
  // value 0.8 lies in sector 3, where bottom, falling and top give back (0.2, 0.4, 0.8).
  static constexpr Level kLevelsBySector[][3] = {{Top, Rising, Bottom}, {Falling, Top, Bottom},
                                                 {Bottom, Top, Rising}, {Bottom, Falling, Top},
                                                 {Rising, Bottom, Top}, {Top, Bottom, Falling}};
  const float hue = wrapHue(color.hue);
  const auto sector = static_cast<int>(hue);
  const float fraction = hue - static_cast<float>(sector);
  const std::array levels{color.val, color.val * (1.0F - color.sat * (1.0F - fraction)),
                          color.val * (1.0F - color.sat),
                          color.val * (1.0F - color.sat * fraction)};
  for (int channel = 0; channel < 3; ++channel) {
    rgb[channel] = levels[kLevelsBySector[sector][channel]];
  }
}

// A position between the node `index` of an axis and the next.
struct AxisPosition {
  // The index is held at `lastIndex` so that a next node exists, and the fraction is taken from
  // the held index. With 8 saturations, full saturation is position 7, index 6 and fraction 1,
  // which is wholly the last node.
  AxisPosition(float position, uint32_t lastIndex)
      : index(position > 0.0F ? std::min(static_cast<uint32_t>(position), lastIndex) : 0),
        fraction(position - static_cast<float>(index)) {}

  HSBModify between(const HSBModify& lower, const HSBModify& upper) const {
    return blend(1.0F - fraction, lower, fraction, upper);
  }

  // Must stay declared before `fraction`, whose initializer reads it.
  uint32_t index;
  float fraction;
};

// Blends the eight nodes around a colour, or four when the map has a single value slice. Needs at
// least one hue and two saturations, because the unsigned counts would wrap below that.
HSBModify deltaFor(const NalvoDngHueSatMap& map, Hsv color) {
  // The hue axis is a circle whose last node is followed by the first. With 90 hues there are 15
  // nodes to a sector, so hue 5.95 is position 89.25: node 89 with a quarter of node 0.
  const float hueScale = map.hues() < 2 ? 0.0F : static_cast<float>(map.hues()) * (1.0F / kSectors);
  const AxisPosition hue(color.hue * hueScale, map.hues() - 1);
  const uint32_t nextHue = hue.index + 1 < map.hues() ? hue.index + 1 : 0;
  const AxisPosition sat(clipToUnit(color.sat) * static_cast<float>(map.sats() - 1),
                         map.sats() - 2);

  const auto inSlice = [&](uint32_t val) {
    // The entry at [1] is the next saturation, so this depends on saturations of one hue and value
    // lying side by side in memory.
    const HSBModify* lower = &map.node(hue.index, sat.index, val);
    const HSBModify* upper = &map.node(nextHue, sat.index, val);
    return sat.between(hue.between(lower[0], upper[0]), hue.between(lower[1], upper[1]));
  };
  if (map.vals() < 2) return inSlice(0);
  const AxisPosition val(clipToUnit(color.val) * static_cast<float>(map.vals() - 1),
                         map.vals() - 2);
  return val.between(inSlice(val.index), inSlice(val.index + 1));
}

bool isFilled(const NalvoDng1dTable* table) { return table != nullptr && table->isInitialized(); }

}  // namespace

void NalvoDngHueSatMap::setDivisions(uint32_t hues, uint32_t sats, uint32_t vals) {
  vals = std::max(vals, 1U);
  // With unchanged divisions the nodes keep their contents; otherwise all of them are reset.
  if (hues == hues_ && sats == sats_ && vals == vals_) return;
  const uint32_t bytes =
      bufferProduct(bufferProduct(bufferProduct(hues, sats), vals), sizeof(HSBModify));
  nodes_.assign(bytes / sizeof(HSBModify), {});
  // Stored only after the nodes are in place, so an allocation that throws leaves the old
  // divisions matching the old nodes.
  hues_ = hues;
  sats_ = sats;
  vals_ = vals;
}

void NalvoDngHueSatMap::requireNode(uint32_t hue, uint32_t sat, uint32_t val) const {
  require(hue < hues_ && sat < sats_ && val < vals_);
}

void NalvoDngHueSatMap::getDelta(uint32_t hue, uint32_t sat, uint32_t val, HSBModify& delta) const {
  requireNode(hue, sat, val);
  delta = node(hue, sat, val);
}

void NalvoDngHueSatMap::setDeltaKnownWriteable(uint32_t hue, uint32_t sat, uint32_t val,
                                               const HSBModify& delta) {
  requireNode(hue, sat, val);
  nodes_[indexOf(hue, sat, val)] = delta;
  // Keeps the node of saturation 0 from changing the brightness of grays. Writing {10, 1.2, 0.9}
  // at saturation 1 while the gray node has a valScale of 0 turns that node into {10, 1.2, 1}. A
  // gray node whose valScale is already 1 is left as it is.
  HSBModify& gray = nodes_[indexOf(hue, 0, val)];
  if (sat <= 1 && gray.valScale != 1.0F) gray = {delta.hueShift, delta.satScale, 1.0F};
}

std::unique_ptr<NalvoDngHueSatMap> NalvoDngHueSatMap::interpolate(const NalvoDngHueSatMap& map1,
                                                                  const NalvoDngHueSatMap& map2,
                                                                  double weight1) {
  // A weight of 0 or less, or of 1 or more, yields a plain copy of one map, so the other need not
  // have the same divisions.
  const NalvoDngHueSatMap& base = weight1 <= 0.0 ? map2 : map1;
  require(base.isUsable());
  auto result = std::make_unique<NalvoDngHueSatMap>(base);
  if (weight1 >= 1.0 || weight1 <= 0.0) return result;

  require(map2.hues_ == map1.hues_ && map2.sats_ == map1.sats_ && map2.vals_ == map1.vals_);
  for (size_t i = 0; i < map1.nodes_.size(); ++i) {
    result->nodes_[i] = blend(static_cast<float>(weight1), map1.nodes_[i],
                              static_cast<float>(1.0 - weight1), map2.nodes_[i]);
  }
  return result;
}

// Takes each pixel to hue, saturation and value, looks up its delta and converts back. A pixel is
// read completely before it is written, so source and destination may be the same buffer. Only the
// first three floats of each step are touched.
void doBaselineHueSatMap(const float* source, float* destination, uint32_t count,
                         const NalvoDngHueSatMap& map, const NalvoDng1dTable* encodeTable,
                         const NalvoDng1dTable* decodeTable, uint32_t pixelStep) {
  // The encoding serves to place the nodes along the value axis, so a map with one value slice
  // goes without it. One table alone is not used, since the value could not be converted there and
  // back.
  const bool encodes = map.vals() > 1 && isFilled(encodeTable) && isFilled(decodeTable);
  for (size_t at = 0; at < size_t{count} * pixelStep; at += pixelStep) {
    Hsv color = toHsv(source[at], source[at + 1], source[at + 2]);
    // Clipped first, because interpolate raises for values well outside [0, 1].
    if (encodes) color.val = encodeTable->interpolate(clipToUnit(color.val));
    const HSBModify delta = deltaFor(map, color);
    // The sum may leave [0, 6); storeAsRgb wraps it.
    color.hue += delta.hueShift * kSectorsPerDegree;
    // Above 1, the lowest channel would turn negative.
    color.sat = std::min(color.sat * delta.satScale, 1.0F);
    color.val = clipToUnit(color.val * delta.valScale);
    // The scale applies to the encoded value. With sRGB tables, 0.25 encodes to about 0.537, a
    // scale of 1.1 makes it 0.591, and that decodes to about 0.308 rather than 0.275.
    if (encodes) color.val = decodeTable->interpolate(color.val);
    storeAsRgb(color, destination + at);
  }
}

void buildHueSatMapEncodingTable(uint32_t encoding, std::unique_ptr<NalvoDng1dTable>& encodeTable,
                                 std::unique_ptr<NalvoDng1dTable>& decodeTable, bool subSample) {
  // Cleared first, so any other encoding leaves both null, which doBaselineHueSatMap takes as
  // working on linear values.
  encodeTable.reset();
  decodeTable.reset();
  if (encoding != kSrgbValueEncoding) return;
  const NalvoDng1dFunction& gamma = NalvoDngFunctionGammaEncode_sRGB::GET();
  encodeTable = std::make_unique<NalvoDng1dTable>();
  encodeTable->initialize(gamma, subSample);
  decodeTable = std::make_unique<NalvoDng1dTable>();
  // The temporary inverse may end with this statement, since the table keeps only samples.
  decodeTable->initialize(NalvoDng1dInverse(gamma), subSample);
}

}  // namespace nalvo::dng
