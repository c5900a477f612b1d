// Reading WBMP's multi-byte integers.
#include "formats/wbmp/multibyte.h"

#include <algorithm>

#include "formats/common/integer_power.h"

// Turns a WBMP integer into a number in two steps: its 7-bit groups are packed without gaps, then
// joined as one big-endian number whose unused low bits are divided away.
void DRUVI_WBMPdecodeMultibyte(const uint8_t* bytes, int32_t size, int32_t* position,
                               uint32_t* count, uint8_t* packed) {
  constexpr uint8_t kContinues = 0x80;
  *count = 0;
  for (size_t groups = 0; *position >= 0 && *position < size; ++groups) {
    const uint8_t byte = bytes[(*position)++];
    const size_t firstBit = groups * 7;
    const uint32_t twoBytes = (byte & ~kContinues) << (16 - 7 - firstBit % 8);
    packed[groups] = 0;
    packed[firstBit / 8] |= twoBytes >> 8;
    // The first group fits in one byte, and the byte after it has not been cleared yet.
    if (groups > 0) packed[firstBit / 8 + 1] |= twoBytes & 0xFF;
    if ((byte & kContinues) == 0) {
      *count = groups + 1;
      return;
    }
  }
}

uint32_t DRUVI_WBMPgetMultibyte2Int(const uint8_t* packed, uint32_t count, uint32_t shift) {
  constexpr uint32_t kLargestShift = 30;
  if (shift > kLargestShift) return UINT32_MAX;
  uint64_t joined = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (joined > UINT64_MAX >> 8) return UINT32_MAX;
    joined = joined << 8 | packed[i];
  }
  // The bytes 0x81 0x00 are packed as 0x02 0x00, so 512 / 2^2 gives 128.
  return std::min<uint64_t>(joined / DRUVI_WBMPpow(2, shift), UINT32_MAX);
}

int32_t DRUVI_WBMPpow(int32_t base, int32_t exponent) {
  return nalvo::formats::integerPower(base, exponent);
}
