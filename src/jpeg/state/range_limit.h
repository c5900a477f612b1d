// The tables through which the scalar inverse DCTs level-shift and clamp their results.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace nalvo::jpeg {

// A transform masks its result with this before the look-up, so hostile coefficients wrap instead
// of leaving the table.
inline constexpr uint32_t kRangeMask = 0x3FF;

class RangeLimitTable {
 public:
  // `shape` maps a sample that is already clamped to 0..255.
  template <class Shape>
  constexpr explicit RangeLimitTable(Shape shape) {
    for (int entry = 0; entry < kSize; ++entry) {
      const int index = entry - kOrigin;
      const int sample = index < kFirstWrapped ? index : index - kPeriod;
      entries_[entry] = static_cast<uint8_t>(shape(std::clamp(sample, 0, 255)));
    }
  }

  // Indexed by a sample value, -256 .. 1151.
  constexpr const uint8_t* forSamples() const { return entries_.data() + kOrigin; }
  // Indexed by a masked transform result, which is centred on 0.
  constexpr const uint8_t* forIdct() const { return forSamples() + kLevelShift; }

 private:
  static constexpr int kLevelShift = 128;
  static constexpr int kOrigin = 256;
  static constexpr int kPeriod = kRangeMask + 1;
  static constexpr int kFirstWrapped = kLevelShift + kPeriod / 2;  // negative results, masked
  static constexpr int kSize = kOrigin + kLevelShift + kPeriod;

  std::array<uint8_t, kSize> entries_{};
};

inline constexpr RangeLimitTable kRangeLimit([](int sample) { return sample; });

// Narrows chroma to 23..233 for callers that ask for less saturated colours.
inline constexpr RangeLimitTable kNarrowChromaLimit([](int sample) {
  return 128 + 120 * (std::clamp(sample, 16, 240) - 128) / 128;
});

}  // namespace nalvo::jpeg
