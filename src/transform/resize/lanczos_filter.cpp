// The arithmetic that defines the Lanczos-3 resize.
#include "transform/resize/lanczos_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/memory.h"

namespace nalvo::transform {
namespace {

// These three belong together: 16,000 entries at 4,000 per sample reach distance 4, and the step
// is 1/4,000. Changing one alone would make lanczos_tap_weights read the wrong entries.
constexpr int kLookupEntries = 16000;
constexpr double kEntriesPerSample = 4000;
constexpr double kLookupStep = 0.00025;

double sinc(double x) {
  // Keeps the first entry from dividing zero by zero.
  if (x < kLookupStep) return 1;
  return std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

}  // namespace
}  // namespace nalvo::transform

using namespace nalvo::transform;

float* create_lanczos_lookup() {
  nalvo::Buffer<float> lookup;
  if (!lookup.allocate(kLookupEntries)) return nullptr;
  double x = 0;
  for (float& entry : lookup) {
    entry = x < kLanczosReach ? static_cast<float>(sinc(x) * sinc(x / kLanczosReach)) : 0;
    x += kLookupStep;
  }
  return lookup.release();
}

void lanczos_tap_weights(const float* lookup, LanczosWeights* weights, double centre,
                         double scale) {
  const double fraction = centre - std::trunc(centre);
  std::array<double, kLanczosTaps> values;
  double sum = 0;
  // Adding from the last tap to the first fixes how the sum rounds.
  for (int tap = kLanczosTaps - 1; tap >= 0; --tap) {
    // Tap 3 is the sample at the position's whole part. With fraction 0 and scale 0.5 the
    // distances are 1.5, 1, 0.5, 0, 0.5, 1 and 1.5.
    const double distance = std::abs((fraction + (kLanczosReach - tap)) * std::min(scale, 1.0));
    values[tap] = lookup[static_cast<int>(
        std::min<double>(kLookupEntries - 1, distance * kEntriesPerSample))];
    sum += values[tap];
  }
  for (int tap = 0; tap < kLanczosTaps; ++tap) {
    // Dividing by the sum normalizes the weights at any scale. The distances above give -284, 0,
    // 1279, 2105, 1279, 0 and -284, which add up to 4095.
    weights->taps[tap] = static_cast<int32_t>(values[tap] * (1 << kLanczosBits) / sum);
  }
}

void lanczos_filter_pixel(const uint8_t* window, uint8_t* pixel, int32_t bytesPerPixel,
                          int32_t pitch, const LanczosWeights* across, const LanczosWeights* down) {
  for (int channel = 0; channel < bytesPerPixel; ++channel) {
    int64_t total = 0;
    for (ptrdiff_t row = 0; row < kLanczosTaps; ++row) {
      int64_t sum = 0;
      for (ptrdiff_t tap = 0; tap < kLanczosTaps; ++tap) {
        sum += int64_t{across->taps[tap]} * window[row * pitch + tap * bytesPerPixel + channel];
      }
      // Shifted for each row and not once at the end; filterDown in lanczos_rows.cpp rounds the
      // same way, and the two must agree.
      total += (sum * down->taps[row]) >> kLanczosBits;
    }
    // Negative weights can push a sum below 0 or above 255.
    pixel[channel] = static_cast<uint8_t>(std::clamp<int64_t>(total >> kLanczosBits, 0, 255));
  }
}
