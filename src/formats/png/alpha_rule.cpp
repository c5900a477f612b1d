// Picking the columns of a PNG row and applying the alpha rule to them.
#include "formats/png/alpha_rule.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"
#include "formats/common/pixel_store.h"
#include "formats/png/premultiply.h"

using namespace nalvo;
using namespace nalvo::formats;
using namespace nalvo::formats::png;

namespace {

// Turns four-byte pixels from the reader into the output form, either in place or while picking
// columns from a source row. The column pickers differ only in the function that maps an output
// column to a source column; they copy first and then run the shared rule on the output. That rule
// depends on the layout read from the file, not on the pixels' own look.
constexpr uint32_t kColorBytes = 0x00FFFFFF;
// Its top byte is set, whereas a pixel masked with kColorBytes has a zero there, so no pixel can
// equal it.
constexpr uint32_t kNoKey = ~kColorBytes;

// The key as the colour bytes of a pixel. A 16-bit key thus matches on its high bytes.
uint32_t keyBytes(const NpngReader& reader) {
  if (!reader.layout.hasKey()) return kNoKey;
  auto key = reader.layout.keyChannels();
  for (uint16_t& channel : key) {
    // A 16-bit channel of 0x1234 becomes 0x12, the byte that png_set_strip_16 leaves in the row.
    if (reader.layout.bitDepth == 16) channel >>= 8;
    if (channel > UINT8_MAX) return kNoKey;
  }
  // The rows hold blue first in this case, so the key has to follow the same order.
  if (reader.bgr) std::swap(key[0], key[2]);
  return packBytes(key[0], key[1], key[2], 0);
}

void clearTransparent(uint8_t* pixels, size_t count, uint32_t key) {
  for (size_t x = 0; x < count; ++x) {
    const uint32_t pixel = loadLe32(pixels + x * kPixelSize);
    // Alpha is the top byte of the little-endian value, so anything up to 0x00FFFFFF has alpha 0.
    // Bytes 10 20 30 00 load as 0x00302010 and are cleared.
    const bool transparent = pixel <= kColorBytes || (pixel & kColorBytes) == key;
    storeUnaligned<uint32_t>(pixels + x * kPixelSize, transparent ? 0 : pixel);
  }
}

void applyRule(const NpngReader& reader, uint8_t* pixels, size_t count) {
  // The tRNS test comes first, so such an image is never premultiplied. With neither tRNS nor an
  // alpha channel the pixels are opaque and stay as they are.
  if (reader.layout.transparencyCount > 0) {
    clearTransparent(pixels, count, keyBytes(reader));
  } else if (reader.layout.hasAlphaChannel()) {
    premultiply(pixels, count);
  }
}

template <typename ColumnAt>
void applyRuleToColumns(const NpngReader& reader, uint8_t* out, const uint8_t* in, uint32_t count,
                        ColumnAt columnAt) {
  for (size_t x = 0; x < count; ++x) {
    std::memcpy(out + x * kPixelSize, in + size_t{columnAt(x)} * kPixelSize, kPixelSize);
  }
  applyRule(reader, out, count);
}

void applyRuleToSteps(const NpngReader& reader, uint8_t* out, const uint8_t* in, uint32_t count,
                      size_t start, size_t step) {
  const size_t width = reader.layout.size.width;
  // For a width of 10 and a step of 4 from column 0, this is 2, and the columns are 2, 6, and then
  // 9 where 10 would be past the end.
  const size_t first = start + std::min(step, width) / 2;
  applyRuleToColumns(reader, out, in, count,
                     [=](size_t x) { return std::min(first + x * step, width - 1); });
}

}  // namespace

void substituteTranspColor(const NpngReader* reader, const png_info* /*info*/, uint8_t* row) {
  applyRule(*reader, row, reader->layout.size.width);
}

void substituteTranspColorSampleSize(const NpngReader* reader, const png_info* /*info*/,
                                     uint8_t* out, const uint8_t* in, uint32_t outWidth,
                                     uint32_t step) {
  const uint32_t width = reader->layout.size.width;
  step = std::clamp(step, 1u, width);
  // Counts the middles that lie inside the row: a width of 10 and a step of 4 give ceil(8 / 4) =
  // 2.
  if (outWidth == 0) outWidth = ceilDiv(width - step / 2, step);
  applyRuleToSteps(*reader, out, in, outWidth, 0, step);
}

void substituteTranspColor_SampleSizeCrop(const NpngReader* reader, const png_info* /*info*/,
                                          uint8_t* out, const uint8_t* in, uint32_t x,
                                          uint32_t width, uint32_t step) {
  step = std::max(step, 1u);
  // A partial last step is dropped: 10 columns from 3 in steps of 4 give two pixels, from columns
  // 5 and 9 if the row reaches that far.
  applyRuleToSteps(*reader, out, in, width / step, x, step);
}

void substituteTranspColorResize(const NpngReader* reader, const png_info* /*info*/, uint8_t* out,
                                 const uint8_t* in, uint32_t outWidth) {
  const uint32_t width = reader->layout.size.width;
  applyRuleToColumns(*reader, out, in, outWidth,
                     [=](size_t x) { return nearestSource(x, width, outWidth); });
}
