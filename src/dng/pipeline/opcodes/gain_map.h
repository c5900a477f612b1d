// The opcode that evens out lens shading with a grid of gains.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dng/pipeline/opcodes/area_opcode.h"

namespace nalvo::dng {

// The spacing and the origin of the grid are fractions of the whole image's sides.
class NalvoDngGainMap {
 public:
  // All gains start at 0.
  NalvoDngGainMap(NalvoDngPoint points, NalvoDngPointReal64 spacing, NalvoDngPointReal64 origin,
                  uint32_t planes);
  // Reads a map that takes exactly `byteCount` bytes.
  static std::unique_ptr<NalvoDngGainMap> getStream(NalvoDngStream& stream, int64_t byteCount);

  NalvoDngPoint points() const { return points_; }
  NalvoDngPointReal64 spacing() const { return spacing_; }
  NalvoDngPointReal64 origin() const { return origin_; }
  uint32_t planes() const { return planes_; }

  float& entry(uint32_t row, uint32_t col, uint32_t plane) {
    return gains_[indexOf(row, col, plane)];
  }
  float entry(uint32_t row, uint32_t col, uint32_t plane) const {
    return gains_[indexOf(row, col, plane)];
  }

 private:
  size_t indexOf(uint32_t row, uint32_t col, uint32_t plane) const {
    return (size_t{row} * points_.h + col) * planes_ + plane;
  }

  NalvoDngPoint points_;
  NalvoDngPointReal64 spacing_;
  NalvoDngPointReal64 origin_;
  uint32_t planes_;
  std::vector<float> gains_;
};

// Walks along one row of the image. Between two grid columns the gain is a straight line, so it is
// only worked out anew where the walk crosses one.
class NalvoDngGainMapInterpolator {
 public:
  NalvoDngGainMapInterpolator(const NalvoDngGainMap& map, const NalvoDngRect& wholeImage,
                              int32_t row, int32_t column, uint32_t plane);

  float gain() const { return base_ + step_ * columnsSinceReset_; }
  void advance() {
    if (++column_ >= nextReset_) {
      ResetColumn();
    } else {
      columnsSinceReset_ += 1.0F;
    }
  }

  void ResetColumn();
  // The gain of a grid column at the height of the row.
  float InterpolateEntry(uint32_t gridColumn) const;

 private:
  const NalvoDngGainMap& map_;
  double width_;
  // Takes a column to its centre, counted from the image's left edge.
  double columnOffset_;
  uint32_t plane_;
  uint32_t upperRow_ = 0;
  uint32_t lowerRow_ = 0;
  float rowFraction_ = 0.0F;

  int32_t column_;
  int32_t nextReset_ = 0;
  float base_ = 0.0F;
  float step_ = 0.0F;
  float columnsSinceReset_ = 0.0F;
};

class NalvoDngOpcodeGainMap final : public AreaOpcode {
 public:
  explicit NalvoDngOpcodeGainMap(NalvoDngStream& stream);
  NalvoDngOpcodeGainMap(const NalvoDngAreaSpec& spec, std::unique_ptr<NalvoDngGainMap> map);

  PixelType getBufferPixelType(PixelType /*imageType*/) const override { return PixelType::Float; }
  NalvoDngRect getModifiedBounds(const NalvoDngRect& bounds) const override {
    return spec().getOverlap(bounds);
  }
  void processArea(const StageContext& context, NalvoDngImage& image,
                   const NalvoDngRect& area) const override;

 private:
  std::unique_ptr<NalvoDngGainMap> map_;
};

}  // namespace nalvo::dng
