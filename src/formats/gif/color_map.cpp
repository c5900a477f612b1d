// Building GIF colour tables.
#include "formats/gif/color_map.h"

#include "formats/common/pixel_store.h"

using namespace nalvo;
using namespace nalvo::formats;

namespace {

uint32_t rgbaEntry(Rgb color) {
  return packBytes(color.red & ~1, color.green, color.blue, kOpaque);
}
uint32_t bgraEntry(Rgb color) { return rgbaEntry({color.blue, color.green, color.red}); }

void makeTable(const uint8_t* triplets, uint32_t count, uint32_t* out, uint32_t entryOf(Rgb)) {
  for (size_t i = 0; i < count; ++i) out[i] = entryOf(loadUnaligned<Rgb>(triplets + i * 3));
}

}  // namespace

void DRUVI_MakeColorTable(const uint8_t* triplets, uint32_t count, uint32_t* out) {
  makeTable(triplets, count, out, packWide);
}

void DRUVI_MakeColorTable_RGBA(const uint8_t* triplets, uint32_t count, uint32_t* out) {
  makeTable(triplets, count, out, rgbaEntry);
}

void DRUVI_MakeColorTable_BGRA(const uint8_t* triplets, uint32_t count, uint32_t* out) {
  makeTable(triplets, count, out, bgraEntry);
}

void gif::ColorMap::load(const uint8_t* triplets, uint32_t tripletCount, ColorType type) {
  const auto make = type == ColorType::Rgba8888   ? DRUVI_MakeColorTable_RGBA
                    : type == ColorType::Bgra8888 ? DRUVI_MakeColorTable_BGRA
                                                  : DRUVI_MakeColorTable;
  entries.fill(0);
  count = tripletCount;
  make(triplets, count, entries.data());
}
