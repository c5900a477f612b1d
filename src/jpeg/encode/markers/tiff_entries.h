// Writing the values and directory entries of a little-endian TIFF structure.
//
// An entry writer fills the twelve bytes at `entry` and returns the place of the next entry. Values
// that need more room go to `*data`, which moves on; their offsets count from `body`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/export.h"
#include "core/tiff_view.h"

namespace nalvo::encode {

// How far an entry of `count` values moves `*data`. A text is copied there even when it is short
// enough to stand in its entry.
size_t tiffDataBytes(TiffType type, size_t count);

NALVO_EXPORT void __ruv_WriteSHORT_LE(uint8_t* to, uint32_t value);
NALVO_EXPORT void __ruv_WriteLONG_LE(uint8_t* to, uint32_t value);
NALVO_EXPORT void __ruv_WriteRATIONAL(uint8_t* to, uint32_t numerator, uint32_t denominator);
NALVO_EXPORT void __ruv_WriteASCII(uint8_t* to, const void* from, uint32_t count);
NALVO_EXPORT void __ruv_WriteUNDEFINED(uint8_t* to, const void* from, uint32_t count);

// Both give the length of the text with its terminator; a null text counts as an empty one.
NALVO_EXPORT uint32_t __ruv_WriteASCII_String(uint8_t* to, const char* text);
NALVO_EXPORT uint32_t __ruv_GetStringSize(const char* text);

NALVO_EXPORT uint8_t* __ruv_WriteSHORTTag(const uint8_t* body, uint8_t* entry, uint16_t tag,
                                          uint32_t value);
NALVO_EXPORT uint8_t* __ruv_WriteLONGTag(const uint8_t* body, uint8_t* entry, uint16_t tag,
                                         uint32_t value);
NALVO_EXPORT uint8_t* __ruv_WriteRATIONALTag(const uint8_t* body, uint8_t* entry, uint8_t** data,
                                             uint16_t tag, uint32_t numerator,
                                             uint32_t denominator);

// `count` rationals, one or three, from pairs of numerator and denominator.
NALVO_EXPORT uint8_t* __ruv_WriteGPSInfoTag(const uint8_t* body, uint8_t* entry, uint8_t** data,
                                            uint16_t tag, const uint32_t* numbers, uint32_t count);

// For these three, null gives an entry without values.
NALVO_EXPORT uint8_t* __ruv_WriteASCIITag(const uint8_t* body, uint8_t* entry, uint8_t** data,
                                          uint16_t tag, const char* text);
NALVO_EXPORT uint8_t* __ruv_WriteBYTESTag(const uint8_t* body, uint8_t* entry, uint8_t** data,
                                          uint16_t tag, const void* bytes, uint32_t count);
NALVO_EXPORT uint8_t* __ruv_WriteUNDEFINEDTag(const uint8_t* body, uint8_t* entry, uint8_t** data,
                                              uint16_t tag, const void* bytes, uint32_t count);

}  // namespace nalvo::encode
