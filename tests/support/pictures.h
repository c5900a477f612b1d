// Synthetic pictures, and ways to compare and look at pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/files.h"

namespace nalvo::test {

// The same bytes for the same seed, on every machine.
Bytes randomBytes(size_t count, uint32_t seed = 1);

// Like a photograph: gradients, hard edges and a little grain, and no symmetry. Gray for 1
// channel, RGB for 3, and RGB with alpha 255 for 4.
Bytes makeScene(uint32_t width, uint32_t height, uint32_t channels = 4, uint32_t seed = 1);

// A rectangle of a packed image.
Bytes cropPixels(ByteSpan pixels, uint32_t imageWidth, uint32_t pixelSize, uint32_t x, uint32_t y,
                 uint32_t width, uint32_t height);

// Succeeds when the sizes agree and no byte is further off than `tolerance`; else names the first.
testing::AssertionResult bytesMatch(ByteSpan actual, ByteSpan expected, int tolerance = 0);

// Infinite for different sizes.
double meanDifference(ByteSpan a, ByteSpan b);

// A PNG file of 8-bit pixels with 1, 3 or 4 channels.
Bytes encodePng(ByteSpan pixels, uint32_t width, uint32_t height, uint32_t channels = 4);

}  // namespace nalvo::test
