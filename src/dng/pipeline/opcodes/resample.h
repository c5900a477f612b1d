// Interpolation weights for positions between pixels, worked out once for 32 x 32 phases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nalvo::dng {

class NalvoDngResampleFunction {
 public:
  virtual ~NalvoDngResampleFunction() = default;

  // The distance from which on the kernel is 0.
  virtual double Extent() const = 0;
  virtual double Evaluate(double x) const = 0;
};

// Cubic convolution with the parameter -0.75.
class NalvoDngResampleBicubic final : public NalvoDngResampleFunction {
 public:
  static constexpr int32_t kRadius = 2;
  static const NalvoDngResampleFunction& Get();

  double Extent() const override { return kRadius; }
  double Evaluate(double x) const override;
};

class NalvoDngResampleWeight2d {
 public:
  static constexpr uint32_t kPhases = 32;
  static constexpr int32_t kUnitWeight16 = 16384;

  void initialize_weights(const NalvoDngResampleFunction& kernel);

  // A phase has 2 * radius rows of as many weights, which sum to 1 or to exactly kUnitWeight16.
  // The first weight is for the pixel radius - 1 above and to the left of the one at phase 0.
  int32_t radius() const { return radius_; }
  const float* weights32(uint32_t phaseV, uint32_t phaseH) const {
    return &weights32_[startOf(phaseV, phaseH)];
  }
  const int16_t* weights16(uint32_t phaseV, uint32_t phaseH) const {
    return &weights16_[startOf(phaseV, phaseH)];
  }

 private:
  size_t startOf(uint32_t phaseV, uint32_t phaseH) const {
    return (size_t{phaseV} * kPhases + phaseH) * paddedTaps_;
  }
  void fillPhase(const NalvoDngResampleFunction& kernel, uint32_t phaseV, uint32_t phaseH);

  int32_t radius_ = 0;
  uint32_t paddedTaps_ = 0;
  std::vector<float> weights32_;
  std::vector<int16_t> weights16_;
};

}  // namespace nalvo::dng
