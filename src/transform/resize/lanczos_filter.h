// The Lanczos-3 filter: its kernel table, the weights of one position, and one output pixel.
#pragma once

#include <cstdint>

#include "core/export.h"

namespace nalvo::transform {

constexpr int kLanczosReach = 3;
constexpr int kLanczosTaps = 2 * kLanczosReach + 1;
constexpr int kLanczosBits = 12;

// Q12 weights of the source samples from three before a position's whole part to three after it.
// Each is truncated, so their sum may be a few units off 4096.
struct LanczosWeights {
  int32_t taps[kLanczosTaps];
};

}  // namespace nalvo::transform

// The kernel from 0 to 4 in 16,000 steps, for the caller to free(); or null.
NALVO_EXPORT float* create_lanczos_lookup();

// The weights for source position `centre`. A scale below 1 stretches the kernel but adds no taps.
NALVO_EXPORT void lanczos_tap_weights(const float* lookup,
                                      nalvo::transform::LanczosWeights* weights, double centre,
                                      double scale);

// Filters the 7 x 7 pixels from `window` on, whose rows lie `pitch` bytes apart, into one pixel.
NALVO_EXPORT void lanczos_filter_pixel(const uint8_t* window, uint8_t* pixel, int32_t bytesPerPixel,
                                       int32_t pitch,
                                       const nalvo::transform::LanczosWeights* across,
                                       const nalvo::transform::LanczosWeights* down);
