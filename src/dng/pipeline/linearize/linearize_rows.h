// The vector loops of linearization.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nalvo::dng {

// Fixed-point terms keep this many bits below a 16-bit sample, so that blacks need not be whole.
inline constexpr int kLinearFractionBits = 8;
// No term may pass this magnitude, some 32 times white, so that a sum of three fits 32 bits.
inline constexpr int32_t kLinearTermLimit = 1 << 29;

// lookup[source] - rowBlack - columnBlacks, rounded and clipped to 16 bits. May work in place.
void lookUpAndSubtractBlack(const uint16_t* source, const int32_t* lookup, int32_t rowBlack,
                            const int32_t* columnBlacks, uint16_t* destination, size_t count);

// scale * samples - rowBlack - columnBlacks in place, clipped to [0, 1] if `clips`.
void scaleAndSubtractBlack(float* samples, float scale, float rowBlack, const float* columnBlacks,
                           bool clips, size_t count);

}  // namespace nalvo::dng
