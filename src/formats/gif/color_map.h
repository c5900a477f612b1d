// GIF colour tables, in the form that the output's color type needs.
#pragma once

#include <array>
#include <cstdint>

#include "core/export.h"
#include "core/image_types.h"

// Each makes `count` entries from RGB triplets. The plain form is R << 20 | G << 10 | B. The other
// two are opaque pixels whose lowest bit is cleared, so that none is all ones.
NALVO_EXPORT void DRUVI_MakeColorTable(const uint8_t* triplets, uint32_t count, uint32_t* out);
NALVO_EXPORT void DRUVI_MakeColorTable_RGBA(const uint8_t* triplets, uint32_t count, uint32_t* out);
NALVO_EXPORT void DRUVI_MakeColorTable_BGRA(const uint8_t* triplets, uint32_t count, uint32_t* out);

namespace nalvo::formats::gif {

struct ColorMap {
  std::array<uint32_t, 256> entries{};  // 0 past the count
  uint32_t count = 0;

  void load(const uint8_t* triplets, uint32_t tripletCount, ColorType type);
};

}  // namespace nalvo::formats::gif
