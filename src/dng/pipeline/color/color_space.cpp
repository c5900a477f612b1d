// The table of built-in colour spaces.
#include "dng/pipeline/color/color_space.h"

#include <array>

#include "dng/pipeline/color/chromaticity.h"
#include "dng/pipeline/color/gamma.h"
#include "dng/pipeline/color/icc_writer.h"

namespace nalvo::dng {
namespace {

// Linear RGB to XYZ under D50, row by row.
using Primaries = std::array<double, 9>;
constexpr Primaries kSrgb{0.4361, 0.3851, 0.1431,  //
                          0.2225, 0.7169, 0.0606,  //
                          0.0139, 0.0971, 0.7141};
constexpr Primaries kAdobeRgb{0.6097, 0.2053, 0.1492,  //
                              0.3111, 0.6257, 0.0632,  //
                              0.0195, 0.0609, 0.7446};
constexpr Primaries kColorMatch{0.5094, 0.3208, 0.1339,  //
                                0.2749, 0.6581, 0.0670,  //
                                0.0243, 0.1087, 0.6919};
constexpr Primaries kProPhoto{0.7977, 0.1352, 0.0313,  //
                              0.2880, 0.7119, 0.0001,  //
                              0.0000, 0.0000, 0.8249};

using GetGamma = const NalvoDng1dFunction& (*)();

// Each GET returns a reference to its own class, so its address would not fit GetGamma. This
// wrapper converts the result to the base class, and it puts off making the instance until a space
// is constructed.
template <typename Function>
const NalvoDng1dFunction& gammaOf() {
  return Function::GET();
}

struct SpaceDefinition {
  const Primaries* primaries;  // null for gray
  GetGamma gamma;
  const char* profileName;  // null for a space without a profile
  uint32_t profileSize;
};

// In the order of NalvoDngColorSpace::Id.
constexpr std::array<SpaceDefinition, 7> kSpaces{{
    {&kSrgb, gammaOf<NalvoDngFunctionGammaEncode_sRGB>, "sRGB IEC61966-2.1", 3144},
    {&kAdobeRgb, gammaOf<NalvoDngFunctionGammaEncode_2_2>, "Adobe RGB (1998)", 560},
    {&kColorMatch, gammaOf<NalvoDngFunctionGammaEncode_1_8>, "ColorMatch RGB", 560},
    {&kProPhoto, gammaOf<NalvoDngFunctionGammaEncode_1_8>, "ProPhoto RGB", 940},
    {nullptr, gammaOf<NalvoDngFunctionGammaEncode_1_8>, "Gray Gamma 1.8", 408},
    {nullptr, gammaOf<NalvoDngFunctionGammaEncode_2_2>, "Gray Gamma 2.2", 408},
    {&kAdobeRgb, gammaOf<NalvoDng1dIdentity>, nullptr, 0},
}};

}  // namespace

NalvoDngColorSpace::NalvoDngColorSpace(Id id) {
  // The enum value is the index, so a new Id needs an entry at the same place in kSpaces.
  const SpaceDefinition& space = kSpaces[static_cast<size_t>(id)];
  if (space.primaries != nullptr) {
    const Primaries& m = *space.primaries;
    setMatrixToPCS({m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]});
  } else {
    setMonochrome();
  }
  // Points to a shared static instance, so copies of the space can keep the pointer without owning
  // anything.
  gamma_ = &space.gamma();
  if (space.profileName != nullptr) {
    // Must come last, because the profile is written from the matrix and the curve set above.
    iccProfile_ = writeDisplayProfile(space.profileName, toPcs_, *gamma_, space.profileSize);
  }
}

void NalvoDngColorSpace::setMatrixToPCS(const NalvoDngMatrix3x3& matrix) {
  // Multiplying by (1, 1, 1) gives the row sums, none of which may be 0 because they divide below.
  const NalvoDngVector stated = matrix * NalvoDngVector3(1.0, 1.0, 1.0);
  const NalvoDngVector white = PCStoXYZ();
  // A diagonal matrix on the left scales whole rows. If a row sums to 0.98 where the white has
  // 0.96, its entries shrink by 0.96 / 0.98 and then sum to 0.96.
  toPcs_ =
      NalvoDngMatrix3x3(white[0] / stated[0], white[1] / stated[1], white[2] / stated[2]) * matrix;
  fromPcs_ = Invert(toPcs_);
}

void NalvoDngColorSpace::setMonochrome() {
  // A gray value g becomes g times the white. The way back takes only Y, and as the white has Y =
  // 1, that returns g exactly.
  toPcs_ = PCStoXYZ().convertColumnMatrix();
  fromPcs_ = Transpose(NalvoDngVector3(0.0, 1.0, 0.0).convertColumnMatrix());
}

bool NalvoDngColorSpace::resetICCProfile(uint32_t& size, const uint8_t*& data) const {
  size = static_cast<uint32_t>(iccProfile_.size());
  // The pointer leads into this object's own vector, so it must not be used after the space is
  // gone.
  data = size > 0 ? iccProfile_.data() : nullptr;
  return size > 0;
}

}  // namespace nalvo::dng
