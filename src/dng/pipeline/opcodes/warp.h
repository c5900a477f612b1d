// The two opcodes that undo a lens's distortion by resampling the image.
#pragma once

#include <array>
#include <cstdint>

#include "dng/base/matrix.h"
#include "dng/pipeline/opcodes/lens_frame.h"
#include "dng/pipeline/opcodes/opcode.h"
#include "dng/pipeline/opcodes/resample.h"

namespace nalvo::dng {

struct NalvoDngWarpParams {
  static constexpr uint32_t kMaxPlanes = 4;
  static constexpr uint32_t kRadialTerms = 4;

  bool isValid() const;

  // The number of coefficient sets; a single one serves all planes of the image.
  uint32_t planes = 1;
  NalvoDngPointReal64 center{0.5, 0.5};
  std::array<NalvoDngVector, kMaxPlanes> radial;
};

// A lens model reads one set of its coefficients and tells, for a position in the lens frame, how
// far from it the source lies. A model without distortion gives exactly 0, so nothing is blurred.
struct NalvoDngWarpParamsRectilinear : NalvoDngWarpParams {
  static constexpr OpcodeId kId = OpcodeId::WarpRectilinear;
  static constexpr uint32_t kTangentialTerms = 2;
  static constexpr uint32_t kTermsPerPlane = kRadialTerms + kTangentialTerms;
  static constexpr char kWrongPlanes[] =
      "NalvoDngOpcodeWarpRectilinear::NalvoDngOpcodeWarpRectilinear 1";
  static constexpr char kWrongSize[] =
      "NalvoDngOpcodeWarpRectilinear::NalvoDngOpcodeWarpRectilinear 2";
  static constexpr char kInvalid[] =
      "NalvoDngOpcodeWarpRectilinear::NalvoDngOpcodeWarpRectilinear 3";

  bool isValid() const;
  void readSet(NalvoDngStream& stream, uint32_t set);
  NalvoDngPointReal64 displacement(NalvoDngPointReal64 position, uint32_t set) const;

  std::array<NalvoDngVector, kMaxPlanes> tangential;
};

struct NalvoDngWarpParamsFisheye : NalvoDngWarpParams {
  static constexpr OpcodeId kId = OpcodeId::WarpFisheye;
  static constexpr uint32_t kTermsPerPlane = kRadialTerms;
  static constexpr char kWrongPlanes[] = "NalvoDngOpcodeWarpFisheye::NalvoDngOpcodeWarpFisheye 1";
  static constexpr char kWrongSize[] = "NalvoDngOpcodeWarpFisheye::NalvoDngOpcodeWarpFisheye 2";
  static constexpr char kInvalid[] = "NalvoDngOpcodeWarpFisheye::NalvoDngOpcodeWarpFisheye 3";

  void readSet(NalvoDngStream& stream, uint32_t set);
  NalvoDngPointReal64 displacement(NalvoDngPointReal64 position, uint32_t set) const;
};

template <typename LensModel>
class WarpOpcode final : public NalvoDngOpcode {
 public:
  explicit WarpOpcode(NalvoDngStream& stream);
  explicit WarpOpcode(const LensModel& model);

  static constexpr uint32_t getParamBytes(uint32_t planes) {
    return sizeof(uint32_t) + (planes * LensModel::kTermsPerPlane + 2) * sizeof(double);
  }
  // Fits the model to an image and builds the weights.
  void init(const NalvoDngRect& wholeImage);
  void doApply(const StageContext& context, NalvoDngImage& image) override;

 private:
  template <typename Sample>
  void warpRow(const NalvoDngImage& source, int32_t row, int32_t left, int32_t right,
               Sample* destination) const;

  LensModel model_;
  LensFrame frame_;
  NalvoDngResampleWeight2d weights_;
};

extern template class WarpOpcode<NalvoDngWarpParamsRectilinear>;
extern template class WarpOpcode<NalvoDngWarpParamsFisheye>;
using NalvoDngOpcodeWarpRectilinear = WarpOpcode<NalvoDngWarpParamsRectilinear>;
using NalvoDngOpcodeWarpFisheye = WarpOpcode<NalvoDngWarpParamsFisheye>;

}  // namespace nalvo::dng
