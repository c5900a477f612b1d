// The two opcodes that repair defective pixels of a 16-bit Bayer mosaic.
#pragma once

#include <cstdint>

#include "dng/pipeline/opcodes/bad_pixel_list.h"
#include "dng/pipeline/opcodes/bad_rect_map.h"
#include "dng/pipeline/opcodes/bayer_plane.h"
#include "dng/pipeline/opcodes/opcode.h"

namespace nalvo::dng {

// The camera has marked each bad pixel with one value.
class NalvoDngOpcodeFixBadPixelsConstant final : public NalvoDngFilterOpcode {
 public:
  explicit NalvoDngOpcodeFixBadPixelsConstant(NalvoDngStream& stream);
  // Only the low 16 bits of the constant count.
  NalvoDngOpcodeFixBadPixelsConstant(uint32_t constant, uint32_t bayerPhase);

  void processArea(const StageContext& context, NalvoDngImage& source,
                   NalvoDngImage& destination) const override;

 private:
  uint16_t repaired(const BayerPlane& plane, int32_t row, int32_t col) const;

  uint16_t marker_ = 0;
  uint32_t bayerPhase_ = 0;
};

// Points are repaired first, then rectangles, and each repair sees the results of those before it.
class NalvoDngOpcodeFixBadPixelList final : public NalvoDngFilterOpcode {
 public:
  explicit NalvoDngOpcodeFixBadPixelList(NalvoDngStream& stream);
  NalvoDngOpcodeFixBadPixelList(NalvoDngBadPixelList list, uint32_t bayerPhase);

  void processArea(const StageContext& context, NalvoDngImage& source,
                   NalvoDngImage& destination) const override;

 private:
  void repairPoint(const BayerPlane& plane, uint32_t index) const;
  void repairRects(const StageContext& context, const BayerPlane& plane) const;

  static void FixIsolatedPixel(const BayerPlane& plane, NalvoDngPoint point);
  void FixClusteredPixel(const BayerPlane& plane, uint32_t index) const;
  static void FixSingleColumn(const BayerPlane& plane, const NalvoDngRect& rect);
  static void FixSingleRow(const BayerPlane& plane, const NalvoDngRect& rect);
  static void FixClusteredRect(const StageContext& context, const BayerPlane& plane,
                               const NalvoDngRect& rect, BadRectMap& map);

  NalvoDngBadPixelList list_;
  uint32_t bayerPhase_ = 0;
};

}  // namespace nalvo::dng
