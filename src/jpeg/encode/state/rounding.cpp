// Rounding up of the encoder's sizes.
#include "jpeg/encode/state/rounding.h"

#include <bit>

namespace nalvo::encode {

// Adds one less than the step and cuts off the remainder, by division or, for powers of two, by
// mask.
int64_t druv_jround_up(int64_t value, int64_t multiple) {
  return multiple == 0 ? 0 : (value + multiple - 1) / multiple * multiple;
}

uint32_t njpeg_round_up(uint32_t value, uint32_t multiple) {
  return static_cast<uint32_t>(druv_jround_up(value, multiple));
}

size_t en_round_up_pow2(size_t value, size_t alignment) {
  // With an alignment of 16, 33 becomes 48 and 32 stays 32.
  return (value + alignment - 1) & ~(alignment - 1);
}

size_t njpeg_round_up_pow2(size_t value, size_t alignment) {
  return en_round_up_pow2(value, alignment);
}

int flss(uint16_t value) { return static_cast<int>(std::bit_width(value)); }

}  // namespace nalvo::encode
