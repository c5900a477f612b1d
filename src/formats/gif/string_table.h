// The LZW string table, in which each string is an earlier one and one more index.
#pragma once

#include <cstdint>

#include "core/export.h"

namespace nalvo::formats::gif {

constexpr uint32_t kMaxCodeSize = 12;
constexpr uint32_t kCodeCount = 1 << kMaxCodeSize;  // also more than any string is long

struct StringTable {
  uint16_t prefix[kCodeCount];
  uint16_t length[kCodeCount];  // 0 for a code without a string
  uint8_t suffix[kCodeCount];
};

}  // namespace nalvo::formats::gif

// Leaves the table with only the one-index strings. Returns 1, or 0 for a size above 11.
NALVO_EXPORT int DRUVI_InitializeTransTBL(uint32_t minimumCodeSize,
                                          nalvo::formats::gif::StringTable* table);

// Does nothing for a code outside the table.
NALVO_EXPORT void DRUVI_AddToTranslationTable(uint32_t prefix, uint8_t suffix, uint32_t code,
                                              nalvo::formats::gif::StringTable* table);

// Writes a code's string at line[position] and returns its first index. Sets `*error` to -1 instead
// when the code has no string or the string would pass `lineSize`.
NALVO_EXPORT uint8_t DRUVI_TranslateCode(uint32_t code,
                                         const nalvo::formats::gif::StringTable* table,
                                         uint8_t* line, size_t position, size_t lineSize,
                                         int32_t* error);

NALVO_EXPORT void DRUVI_WriteCharacter(uint8_t value, size_t position, uint8_t* line);
