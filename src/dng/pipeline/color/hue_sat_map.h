// A camera profile's table of colour corrections over hue, saturation and value.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dng/pipeline/color/function_1d.h"

namespace nalvo::dng {

class NalvoDngHueSatMap {
 public:
  struct HSBModify {
    float hueShift = 0.0F;  // degrees
    float satScale = 0.0F;
    float valScale = 0.0F;

    bool operator==(const HSBModify&) const = default;
  };

  uint32_t hues() const { return hues_; }
  uint32_t sats() const { return sats_; }
  uint32_t vals() const { return vals_; }
  bool isUsable() const { return sats_ >= 2 && !nodes_.empty(); }

  // New counts give nodes of zeros. No value divisions count as one.
  void setDivisions(uint32_t hues, uint32_t sats, uint32_t vals);

  // These raise for a node that does not exist.
  void getDelta(uint32_t hue, uint32_t sat, uint32_t val, HSBModify& delta) const;
  // Grays keep their value, so a node of saturation 0 always scales it by 1. Such a node that has
  // not been set takes after the one of saturation 1.
  void setDeltaKnownWriteable(uint32_t hue, uint32_t sat, uint32_t val, const HSBModify& delta);
  // Unchecked, for the pixel loop.
  const HSBModify& node(uint32_t hue, uint32_t sat, uint32_t val) const {
    return nodes_[indexOf(hue, sat, val)];
  }

  // weight1 of the first map and the rest of the second. Each map that has a share must be usable.
  static std::unique_ptr<NalvoDngHueSatMap> interpolate(const NalvoDngHueSatMap& map1,
                                                        const NalvoDngHueSatMap& map2,
                                                        double weight1);

 private:
  size_t indexOf(uint32_t hue, uint32_t sat, uint32_t val) const {
    return (size_t{val} * hues_ + hue) * sats_ + sat;
  }
  void requireNode(uint32_t hue, uint32_t sat, uint32_t val) const;

  uint32_t hues_ = 0;
  uint32_t sats_ = 0;
  uint32_t vals_ = 0;
  std::vector<HSBModify> nodes_;
};

// Applies a usable map to `count` pixels of linear R, G, B that start `pixelStep` floats apart; may
// work in place. With both tables, a map that has a value axis works on encoded values.
void doBaselineHueSatMap(const float* source, float* destination, uint32_t count,
                         const NalvoDngHueSatMap& map, const NalvoDng1dTable* encodeTable,
                         const NalvoDng1dTable* decodeTable, uint32_t pixelStep);

inline constexpr uint32_t kSrgbValueEncoding = 1;

// Makes the two tables for the sRGB encoding. Any other leaves the value axis linear and both null.
void buildHueSatMapEncodingTable(uint32_t encoding, std::unique_ptr<NalvoDng1dTable>& encodeTable,
                                 std::unique_ptr<NalvoDng1dTable>& decodeTable, bool subSample);

}  // namespace nalvo::dng
