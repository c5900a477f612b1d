// The conversions that only move bits, over `count` elements in a row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nalvo::transform {

void swapPairs(const uint8_t* pairs, uint8_t* out, size_t count);
void interleavePlanes(const uint8_t* first, const uint8_t* second, uint8_t* out, size_t count);
void packPixelsTo565(const uint8_t* pixels, uint8_t* out, size_t count);

}  // namespace nalvo::transform
