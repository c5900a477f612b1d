// The tables that linearize one plane, and the loops that apply them.
#pragma once

#include <cstdint>
#include <vector>

#include "dng/base/image.h"
#include "dng/pipeline/linearize/raw_levels.h"
#include "dng/pipeline/stage_context.h"

namespace nalvo::dng {

// A sample becomes its entry in `lookup`, less the black of its row and that of its column.
template <typename Value>
struct LinearizationTables {
  const Value* columnBlacksOf(int32_t row) const {
    return columnBlacks[row % columnBlacks.size()].data();
  }

  // By raw value; empty for 32-bit samples, which are multiplied by the scale instead.
  std::vector<Value> lookup;
  // One for each row of the active area.
  std::vector<Value> rowBlacks;
  // For each row of the black pattern, one for each column of the active area.
  std::vector<std::vector<Value>> columnBlacks;
};

class PlaneLinearizer {
 public:
  // `activeArea` lies in the source image. Its corner is at `regionOrigin` for the levels.
  PlaneLinearizer(const RawLevels& levels, uint32_t plane, const NalvoDngRect& activeArea,
                  NalvoDngPoint regionOrigin, PixelType sourceType, PixelType destinationType);

  // Fills an area of the destination; false when the decode was cancelled.
  bool linearize(const StageContext& context, const NalvoDngImage& source,
                 NalvoDngImage& destination, uint32_t plane, const NalvoDngRect& area) const;

 private:
  struct Row;

  void linearizeInFixedPoint(const Row& row, std::vector<uint16_t>& work) const;
  void linearizeInFloats(const Row& row, std::vector<float>& work) const;

  NalvoDngRect activeArea_;
  bool usesFloats_;
  float scale_ = 1.0F;
  // Only one of these is filled.
  LinearizationTables<int32_t> fixedPoint_;
  LinearizationTables<float> floats_;
};

}  // namespace nalvo::dng
