// Undoes the five row filters of PNG.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nalvo::formats::png {

// How many bytes past `size` both rows must have, which may be read but are not changed.
constexpr size_t kFilterSlack = 8;

// Restores the first `size` bytes of `row`, a whole number of pixels, given the restored row above.
// `pixelBytes` is 1 for pixels of less than a byte. False for an unknown filter.
bool unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* above, size_t size,
                 uint32_t pixelBytes);

}  // namespace nalvo::formats::png
