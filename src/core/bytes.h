// Numbers in a given byte order, at any alignment.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace nalvo {

// Moves numbers in and out of raw bytes with memcpy, so an address needs no alignment. The
// big-endian functions swap after a native load or before a native store. The little-endian loads
// do not swap, which is right only on a little-endian host, so this assertion stops any other
// build.
static_assert(std::endian::native == std::endian::little, "pixel layouts assume little-endian");

template <typename T>
T loadUnaligned(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename T>
void storeUnaligned(void* bytes, T value) {
  std::memcpy(bytes, &value, sizeof value);
}

inline uint16_t loadLe16(const void* bytes) { return loadUnaligned<uint16_t>(bytes); }
inline uint32_t loadLe32(const void* bytes) { return loadUnaligned<uint32_t>(bytes); }
// Bytes 12 34 load as 0x3412 and swap to 0x1234.
inline uint16_t loadBe16(const void* bytes) { return __builtin_bswap16(loadLe16(bytes)); }
inline uint32_t loadBe32(const void* bytes) { return __builtin_bswap32(loadLe32(bytes)); }
inline uint64_t loadBe64(const void* bytes) {
  return __builtin_bswap64(loadUnaligned<uint64_t>(bytes));
}

inline void storeBe16(void* bytes, uint16_t value) {
  storeUnaligned(bytes, __builtin_bswap16(value));
}
inline void storeBe32(void* bytes, uint32_t value) {
  storeUnaligned(bytes, __builtin_bswap32(value));
}
inline void storeBe64(void* bytes, uint64_t value) {
  storeUnaligned(bytes, __builtin_bswap64(value));
}

}  // namespace nalvo
