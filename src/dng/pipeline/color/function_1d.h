// Functions of one value in [0, 1], and the tables that stand in for them in the pixel loops.
#pragma once

#include <cstdint>
#include <vector>

namespace nalvo::dng {

class NalvoDng1dFunction {
 public:
  virtual ~NalvoDng1dFunction() = default;

  virtual bool isIdentity() const { return false; }
  virtual double evaluate(double x) const = 0;
  // Searches [0, 1] by secants; a function that does not rise gives whatever the search reaches.
  virtual double evaluateInverse(double y) const;
};

// Gives a class the one instance that all its users share, made at the first call.
template <typename Class>
struct SharedInstance {
  static const Class& GET() {
    static const Class instance;
    return instance;
  }
};

class NalvoDng1dIdentity final : public NalvoDng1dFunction,
                                 public SharedInstance<NalvoDng1dIdentity> {
 public:
  bool isIdentity() const override { return true; }
  double evaluate(double x) const override { return x; }
  double evaluateInverse(double y) const override { return y; }
};

// `first`, clipped to [0, 1], then `second`. Both must outlive it.
class NalvoDng1dConcatenate final : public NalvoDng1dFunction {
 public:
  NalvoDng1dConcatenate(const NalvoDng1dFunction& first, const NalvoDng1dFunction& second)
      : first_(first), second_(second) {}

  bool isIdentity() const override { return first_.isIdentity() && second_.isIdentity(); }
  double evaluate(double x) const override;
  double evaluateInverse(double y) const override {
    return first_.evaluateInverse(second_.evaluateInverse(y));
  }

 private:
  const NalvoDng1dFunction& first_;
  const NalvoDng1dFunction& second_;
};

// The function must outlive its inverse.
class NalvoDng1dInverse final : public NalvoDng1dFunction {
 public:
  explicit NalvoDng1dInverse(const NalvoDng1dFunction& function) : function_(function) {}

  bool isIdentity() const override { return function_.isIdentity(); }
  double evaluate(double x) const override { return function_.evaluateInverse(x); }
  double evaluateInverse(double y) const override { return function_.evaluate(y); }

 private:
  const NalvoDng1dFunction& function_;
};

class NalvoDng1dTable {
 public:
  static constexpr uint32_t kDefaultIntervals = 4096;

  explicit NalvoDng1dTable(uint32_t intervals = kDefaultIntervals) : intervals_(intervals) {}

  // With `subSample`, short and gentle stretches are filled by straight lines.
  void initialize(const NalvoDng1dFunction& function, bool subSample = false);
  bool isInitialized() const { return !samples_.empty(); }

  // Raises for an `x` that lies a whole interval or more outside [0, 1].
  float interpolate(float x) const;
  // Fills a table of 65,536 entries that maps 16-bit values.
  void expand16(uint16_t* table) const;

  uint32_t intervals() const { return intervals_; }
  // One more than there are intervals, and the last once again so that 1.0 has a neighbour.
  const float* samples() const { return samples_.data(); }

 private:
  void subdivide(const NalvoDng1dFunction& function, uint32_t lower, uint32_t upper, float maxRise);

  uint32_t intervals_;
  std::vector<float> samples_;
};

}  // namespace nalvo::dng
