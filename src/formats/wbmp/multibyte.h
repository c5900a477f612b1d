// WBMP's integers: 7 bits a byte, most significant first, the high bit set on all but the last.
#pragma once

#include <cstdint>

#include "core/export.h"

// Packs the 7-bit groups of the integer at `*position` into `packed`, from its first bit on, and
// moves past it. `*count` becomes its length in bytes, or 0 when it does not end within `size`.
// `packed` holds as many bytes as are left.
NALVO_EXPORT void DRUVI_WBMPdecodeMultibyte(const uint8_t* bytes, int32_t size, int32_t* position,
                                            uint32_t* count, uint8_t* packed);

// Joins `count` bytes, big-endian, and divides by 2^shift. UINT32_MAX for what does not fit.
NALVO_EXPORT uint32_t DRUVI_WBMPgetMultibyte2Int(const uint8_t* packed, uint32_t count,
                                                 uint32_t shift);

// An exponent below 1 gives 1.
NALVO_EXPORT int32_t DRUVI_WBMPpow(int32_t base, int32_t exponent);
