// The four opcodes that add to, or multiply, each row or each column by a value of its own.
#pragma once

#include <utility>
#include <vector>

#include "dng/pipeline/opcodes/area_opcode.h"

namespace nalvo::dng {

// Deltas are in the units of the image's samples, at every stage.
class LineOpcode : public AreaOpcode {
 public:
  PixelType getBufferPixelType(PixelType imageType) const override;
  void processArea(const StageContext& context, NalvoDngImage& image,
                   const NalvoDngRect& area) const override;

 protected:
  LineOpcode(OpcodeId id, NalvoDngStream& stream);
  LineOpcode(OpcodeId id, const NalvoDngAreaSpec& spec, std::vector<float> values);

 private:
  bool isPerRow() const { return id() == OpcodeId::DeltaPerRow || id() == OpcodeId::ScalePerRow; }
  bool adds() const { return id() == OpcodeId::DeltaPerRow || id() == OpcodeId::DeltaPerColumn; }
  uint32_t selectedLines() const;

  // One for each selected row or column.
  std::vector<float> values_;
};

template <OpcodeId kId>
struct LineOpcodeWithId final : LineOpcode {
  explicit LineOpcodeWithId(NalvoDngStream& stream) : LineOpcode(kId, stream) {}
  LineOpcodeWithId(const NalvoDngAreaSpec& spec, std::vector<float> values)
      : LineOpcode(kId, spec, std::move(values)) {}
};

using NalvoDngOpcodeDeltaPerRow = LineOpcodeWithId<OpcodeId::DeltaPerRow>;
using NalvoDngOpcodeDeltaPerColumn = LineOpcodeWithId<OpcodeId::DeltaPerColumn>;
using NalvoDngOpcodeScalePerRow = LineOpcodeWithId<OpcodeId::ScalePerRow>;
using NalvoDngOpcodeScalePerColumn = LineOpcodeWithId<OpcodeId::ScalePerColumn>;

}  // namespace nalvo::dng
