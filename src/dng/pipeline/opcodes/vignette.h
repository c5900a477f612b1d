// The opcode that brightens the picture toward its corners, by a polynomial of the distance.
#pragma once

#include <cstdint>
#include <vector>

#include "dng/pipeline/opcodes/lens_frame.h"
#include "dng/pipeline/opcodes/opcode.h"

namespace nalvo::dng {

struct NalvoDngVigetteRadialParams {
  static constexpr size_t kTerms = 5;

  bool isValid() const { return coefficients.size() == kTerms && isInsideImage(center); }

  // Of r^2, r^4, ..., r^10. The gain is 1 plus their sum.
  std::vector<double> coefficients = std::vector<double>(kTerms);
  NalvoDngPointReal64 center{0.5, 0.5};
};

class NalvoDngOpcodeFixVignetteRadial final : public NalvoDngInplaceOpcode {
 public:
  explicit NalvoDngOpcodeFixVignetteRadial(NalvoDngStream& stream);
  NalvoDngOpcodeFixVignetteRadial(NalvoDngVigetteRadialParams params, uint32_t flags);

  static constexpr uint32_t getParamBytes() {
    return (NalvoDngVigetteRadialParams::kTerms + 2) * sizeof(double);
  }
  // Fits the model to a whole image.
  void init(const NalvoDngRect& wholeImage) { frame_ = LensFrame::of(wholeImage, params_.center); }

  PixelType getBufferPixelType(PixelType /*imageType*/) const override { return PixelType::Float; }
  void doPrepare(const StageContext& context, const NalvoDngImage& image) override {
    init(placementOf(context, image).whole);
  }
  void processArea(const StageContext& context, NalvoDngImage& image,
                   const NalvoDngRect& area) const override;

 private:
  double gainAt(double row, double col) const;

  NalvoDngVigetteRadialParams params_;
  LensFrame frame_;
};

}  // namespace nalvo::dng
