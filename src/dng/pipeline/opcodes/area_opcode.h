// The selection of samples that most opcodes begin with, and the loop over such a selection.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "dng/base/buffer_size.h"
#include "dng/pipeline/opcodes/opcode.h"

namespace nalvo::dng {

// Every rowPitch-th row and colPitch-th column of an area of the whole image, from its corner.
struct NalvoDngAreaSpec {
  static constexpr uint32_t kStoredBytes = 32;

  void getData(NalvoDngStream& stream);
  // The smallest rectangle around the selected samples of `tile`. An empty area selects them all.
  NalvoDngRect getOverlap(const NalvoDngRect& tile) const;

  // The selected rows and columns of the area or of an overlap.
  uint32_t rowsIn(const NalvoDngRect& rect) const {
    return SafeUint32DivideUp(rect.height(), rowPitch);
  }
  uint32_t colsIn(const NalvoDngRect& rect) const {
    return SafeUint32DivideUp(rect.width(), colPitch);
  }

  NalvoDngRect area;
  uint32_t firstPlane = 0;
  uint32_t planes = 1;
  uint32_t rowPitch = 1;
  uint32_t colPitch = 1;
};

class AreaOpcode : public NalvoDngInplaceOpcode {
 protected:
  // Most of these opcodes store a count after the area specification, and then that many values.
  static constexpr uint32_t kLeadingBytes = NalvoDngAreaSpec::kStoredBytes + sizeof(uint32_t);

  // The selected samples of one area of an image.
  struct Selection {
    // The image's samples, addressed by their positions in the whole image.
    NalvoDngPixelBuffer buffer;
    NalvoDngRect whole;
    NalvoDngRect overlap;
    // 0 when nothing is selected.
    uint32_t planes = 0;
  };

  // Receives the selected samples of one row and plane, as fractions of their type's range.
  using RowTransform = std::function<void(std::span<float> samples, int32_t row, uint32_t plane)>;

  AreaOpcode(OpcodeId id, const NalvoDngAreaSpec& spec) : NalvoDngInplaceOpcode(id), spec_(spec) {}
  AreaOpcode(OpcodeId id, NalvoDngStream& stream) : NalvoDngInplaceOpcode(id, stream) {
    spec_.getData(stream);
  }

  const NalvoDngAreaSpec& spec() const { return spec_; }
  Selection select(const StageContext& context, NalvoDngImage& image,
                   const NalvoDngRect& area) const;
  // Results are clipped to the range and rounded; a NaN gives 0.
  void transformRows(const Selection& selection, const RowTransform& transform) const;

 private:
  NalvoDngAreaSpec spec_;
};

}  // namespace nalvo::dng
