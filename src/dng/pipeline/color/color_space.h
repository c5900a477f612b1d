// The colour spaces that a render can work in or end in.
#pragma once

#include <cstdint>
#include <vector>

#include "dng/base/matrix.h"
#include "dng/pipeline/color/function_1d.h"

namespace nalvo::dng {

class NalvoDngColorSpace {
 public:
  // Adjusts the matrix so that (1, 1, 1) is exactly the white of the profile connection space.
  void setMatrixToPCS(const NalvoDngMatrix3x3& matrix);
  void setMonochrome();

  // For linear values; a gray space has one column or one row.
  const NalvoDngMatrix& matrixToPCS() const { return toPcs_; }
  const NalvoDngMatrix& matrixFromPCS() const { return fromPcs_; }
  const NalvoDng1dFunction& getGammaFunction() const { return *gamma_; }
  // Lends the space's ICC profile. Without one it gives 0, null and false.
  bool resetICCProfile(uint32_t& size, const uint8_t*& data) const;

  enum class Id { Srgb, AdobeRgb, ColorMatch, ProPhoto, Gray18, Gray22, LinearRgb };

  NalvoDngColorSpace() = default;
  explicit NalvoDngColorSpace(Id id);

 private:
  NalvoDngMatrix toPcs_;
  NalvoDngMatrix fromPcs_;
  const NalvoDng1dFunction* gamma_ = &NalvoDng1dIdentity::GET();
  std::vector<uint8_t> iccProfile_;
};

template <NalvoDngColorSpace::Id kId>
struct BuiltInSpace final : NalvoDngColorSpace, SharedInstance<BuiltInSpace<kId>> {
  BuiltInSpace() : NalvoDngColorSpace(kId) {}
};

using NalvoDngSpace_sRGB = BuiltInSpace<NalvoDngColorSpace::Id::Srgb>;
using NalvoDngSpace_AdobeRGB = BuiltInSpace<NalvoDngColorSpace::Id::AdobeRgb>;
using NalvoDngSpace_ColorMatch = BuiltInSpace<NalvoDngColorSpace::Id::ColorMatch>;
using NalvoDngSpace_ProPhoto = BuiltInSpace<NalvoDngColorSpace::Id::ProPhoto>;
using NalvoDngSpace_GrayGamma18 = BuiltInSpace<NalvoDngColorSpace::Id::Gray18>;
using NalvoDngSpace_GrayGamma22 = BuiltInSpace<NalvoDngColorSpace::Id::Gray22>;
// Linear, with the primaries of NalvoDngSpace_AdobeRGB and no ICC profile.
using NalvoDngSpace_fakeRGB = BuiltInSpace<NalvoDngColorSpace::Id::LinearRgb>;

}  // namespace nalvo::dng
