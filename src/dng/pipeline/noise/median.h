// The 5 x 5 median of a plane of bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nalvo::dng {

// With this threshold, every sample becomes its median.
inline constexpr uint8_t kAlwaysMedian = 0;

// Replaces each sample that differs from its median by more than `threshold`. Edge pixels stand in
// for those beyond them. Rows follow without a gap, and the two planes may be the same.
void MedianFilterSquare5x5(const uint8_t* source, size_t width, size_t height, uint8_t threshold,
                           uint8_t* destination);

// Ascending, in place.
void insertion_sort(uint8_t* bytes, size_t count);

}  // namespace nalvo::dng
