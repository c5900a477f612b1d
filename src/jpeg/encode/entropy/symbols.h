// The alphabet of JPEG's entropy coding: runs of zeros, and values as a category and extra bits.
#pragma once

#include <bit>
#include <cstdint>

namespace nalvo::encode {

inline constexpr uint32_t kEndOfBlock = 0x00;
inline constexpr uint32_t kSixteenZeros = 0xF0;
inline constexpr uint32_t kLongestRun = 15;

// What eight-bit samples can give, and all that the tables have codes for.
inline constexpr uint32_t kMaxDcCategory = 11;
inline constexpr uint32_t kMaxAcCategory = 10;

constexpr uint32_t runSymbol(uint32_t zeros, uint32_t category) { return zeros << 4 | category; }

struct CodedValue {
  uint32_t category;  // the bit length of the magnitude, and the number of extra bits
  uint32_t extraBits;
};

// A negative value sends the complement of its magnitude.
constexpr CodedValue codeValue(int32_t value) {
  const int32_t sign = value >> 31;
  const auto magnitude = static_cast<uint32_t>((value ^ sign) - sign);
  const auto category = static_cast<uint32_t>(std::bit_width(magnitude));
  return {category, static_cast<uint32_t>(value + sign) & ((1U << category) - 1)};
}

}  // namespace nalvo::encode
