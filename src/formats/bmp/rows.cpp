// One row loop over the ways that a BMP stores a pixel.
#include "formats/bmp/rows.h"

#include "formats/common/packed_samples.h"
#include "formats/common/pixel_store.h"

using namespace nalvo;
using namespace nalvo::formats;
using bmp::BitFields;
using bmp::PaletteEntry;

namespace {

// A fetcher gives the colour of pixel `x` of a stored row.
template <uint32_t kBits>
struct PaletteFetcher {
  // Points at the header's full 256 entries, so even an 8-bit index stays inside, and one past the
  // stored count gives black.
  const PaletteEntry* palette;

  Rgb operator()(const uint8_t* row, size_t x) const {
    const PaletteEntry entry = palette[packedSample(row, x, kBits)];
    return {entry.red, entry.green, entry.blue};
  }
};

// Widens by shifting, so the brightest 5-bit value is 248.
struct BitFieldFetcher {
  BitFields fields;

  Rgb operator()(const uint8_t* row, size_t x) const {
    const uint32_t pixel = loadLe16(row + x * 2);
    // Once moved, the three layouts share the shifts below. For the 555 pixel 0x7FFF red is 0xF800
    // >> 8, green 0x7C0 >> 3 and blue 0x1F << 3, each 248. In 565 green keeps its sixth bit and
    // reaches 252.
    const auto asIn565 = [&](int i) { return (pixel & fields.masks[i]) << fields.shifts[i]; };
    return {static_cast<uint8_t>(asIn565(0) >> 8), static_cast<uint8_t>(asIn565(1) >> 3),
            static_cast<uint8_t>(asIn565(2) << 3)};
  }
};

// `kBytes` is the distance between pixels. With 4 the last byte is skipped, so a stored alpha does
// not reach the output.
template <size_t kBytes>
struct BgrFetcher {
  Rgb operator()(const uint8_t* row, size_t x) const {
    const uint8_t* pixel = row + x * kBytes;
    return {pixel[2], pixel[1], pixel[0]};
  }
};

template <typename Fetcher>
void writeRow(Fetcher fetch, const uint8_t* row, uint8_t* out, uint32_t count, ptrdiff_t step,
              ColorType type) {
  storeRow(out, count, step, type, [=](size_t x) { return fetch(row, x); });
}

// Turns a fetcher into a sampler for scaling. Each colour gets a field of 10 bits, and four
// samples add up to at most 4 * 255 = 1020, so no sum carries into the next field.
template <typename Fetcher>
auto wideSamples(Fetcher fetch) {
  return [fetch](const uint8_t* row, size_t x) { return packWide(fetch(row, x)); };
}

// Each byte is divided before the adding, so white comes out as 252.
uint32_t quarterSample(const uint8_t* row, size_t x) {
  // The shift moves the low two bits of each byte into the top of the byte below, and the mask
  // clears them. Four such bytes add up to at most 4 * 63 = 252, so they never carry.
  return loadLe32(row + x * 4) >> 2 & 0x3F3F3F3F;
}

// `colors` is what the one-to-one writer takes besides the usual arguments.
template <auto write, auto writeSums, typename SampleAt, typename... Colors>
uint32_t decodeRows(BMPDecInfo& bmp, uint8_t* firstPixel, uint32_t rowCount, SampleAt sampleAt,
                    Colors... colors) {
  const auto [width, height] = bmp.output;
  const ptrdiff_t step = bmp.placement.pixelStep;
  // Maps a stored row to its place in the output. In a bottom-up picture of 4 rows, stored row 0
  // goes to output row 3.
  const auto outputRow = [&, last = height - 1](uint32_t index) {
    return firstPixel + (bmp.header.topDown ? index : last - index) * bmp.placement.rowStep;
  };
  // A row index past the height would make `last - index` wrap around and point far outside the
  // buffer.
  rowCount = std::min(rowCount, height);

  // The sampler hands over the sums of four samples for each output pixel, and `writeSums` must
  // undo the same packing that `sampleAt` applied.
  if (!bmp.oneToOne) {
    return bmp.sampler.run(bmp.rows, rowCount, sampleAt, [&](uint32_t index, const uint32_t* sums) {
      writeSums(sums, outputRow(index), bmp.output.width, step, bmp.colorType);
    });
  }
  for (uint32_t index = 0; index < rowCount; ++index) {
    const uint8_t* row = bmp.rows.row(index);
    // The source has run out. `index` is also the number of rows already written, so a return of 0
    // means that nothing was drawn and NALVODRUVI_DecodeBMP reports failure.
    if (!row) return index;
    // `colors` expands to a palette, to the bit fields or to nothing, which lets one loop call
    // writers with different parameters.
    write(row, outputRow(index), width, step, colors..., bmp.colorType);
  }
  return rowCount;
}

// `write` must be the writer for the same `kBits`, or one-to-one and scaled pictures would read
// their rows differently.
template <uint32_t kBits, auto write>
uint32_t decodePaletteRows(BMPDecInfo& bmp, uint8_t* firstPixel, uint32_t rowCount) {
  const PaletteEntry* palette = bmp.header.palette.data();
  return decodeRows<write, DRUVI_BMP_WriteResizedOutput>(
      bmp, firstPixel, rowCount, wideSamples(PaletteFetcher<kBits>{palette}), palette);
}

}  // namespace

uint32_t DRUVI_BMP_Decode1bitBMP(BMPDecInfo* bmp, uint8_t* firstPixel, uint32_t rowCount) {
  return decodePaletteRows<1, DRUVI_BMP_Write1bitOutput>(*bmp, firstPixel, rowCount);
}

uint32_t DRUVI_BMP_Decode4bitBMP(BMPDecInfo* bmp, uint8_t* firstPixel, uint32_t rowCount) {
  return decodePaletteRows<4, DRUVI_BMP_Write4bitOutput>(*bmp, firstPixel, rowCount);
}

uint32_t DRUVI_BMP_Decode8bitBMP(BMPDecInfo* bmp, uint8_t* firstPixel, uint32_t rowCount) {
  return decodePaletteRows<8, DRUVI_BMP_Write8bitOutput>(*bmp, firstPixel, rowCount);
}

uint32_t DRUVI_BMP_Decode16bitBMP(BMPDecInfo* bmp, uint8_t* firstPixel, uint32_t rowCount) {
  const BitFields& fields = bmp->header.fields;
  return decodeRows<DRUVI_BMP_Write16bitOutput, DRUVI_BMP_WriteResizedOutput>(
      *bmp, firstPixel, rowCount, wideSamples(BitFieldFetcher{fields}), &fields);
}

uint32_t DRUVI_BMP_Decode24bitBMP(BMPDecInfo* bmp, uint8_t* firstPixel, uint32_t rowCount) {
  return decodeRows<DRUVI_BMP_Write24bitOutput, DRUVI_BMP_WriteResizedOutput>(
      *bmp, firstPixel, rowCount, wideSamples(BgrFetcher<3>{}));
}

uint32_t DRUVI_BMP_Decode32bitBMP(BMPDecInfo* bmp, uint8_t* firstPixel, uint32_t rowCount) {
  // quarterSample keeps the byte layout of a 32-bit pixel instead of the 10-bit fields, so it has
  // to be paired with the "with alpha" writer.
  return decodeRows<DRUVI_BMP_Write32bitOutput, DRUVI_BMP_WriteResizedOutputWithAlpha>(
      *bmp, firstPixel, rowCount, quarterSample);
}

// The palette is indexed without a check, so it needs 2 entries here, 16 for the 4-bit writer and
// 256 for the 8-bit one.
void DRUVI_BMP_Write1bitOutput(const uint8_t* row, uint8_t* out, uint32_t count, ptrdiff_t step,
                               const PaletteEntry* palette, ColorType type) {
  writeRow(PaletteFetcher<1>{palette}, row, out, count, step, type);
}

void DRUVI_BMP_Write4bitOutput(const uint8_t* row, uint8_t* out, uint32_t count, ptrdiff_t step,
                               const PaletteEntry* palette, ColorType type) {
  writeRow(PaletteFetcher<4>{palette}, row, out, count, step, type);
}

void DRUVI_BMP_Write8bitOutput(const uint8_t* row, uint8_t* out, uint32_t count, ptrdiff_t step,
                               const PaletteEntry* palette, ColorType type) {
  writeRow(PaletteFetcher<8>{palette}, row, out, count, step, type);
}

void DRUVI_BMP_Write16bitOutput(const uint8_t* row, uint8_t* out, uint32_t count, ptrdiff_t step,
                                const BitFields* fields, ColorType type) {
  writeRow(BitFieldFetcher{*fields}, row, out, count, step, type);
}

void DRUVI_BMP_Write24bitOutput(const uint8_t* row, uint8_t* out, uint32_t count, ptrdiff_t step,
                                ColorType type) {
  writeRow(BgrFetcher<3>{}, row, out, count, step, type);
}

void DRUVI_BMP_Write32bitOutput(const uint8_t* row, uint8_t* out, uint32_t count, ptrdiff_t step,
                                ColorType type) {
  writeRow(BgrFetcher<4>{}, row, out, count, step, type);
}

void DRUVI_BMP_WriteResizedOutput(const uint32_t* sums, uint8_t* out, uint32_t count,
                                  ptrdiff_t step, ColorType type) {
  // One shift divides all three sums by 4, so four samples of 255 give 1020 >> 2 = 255. What is
  // left over from a field falls into bits 8 and 9 of the field below, above its 8-bit result.
  storeRow(out, count, step, type, [sums](size_t x) { return unpackWide(sums[x] >> 2); });
}

// Such sums are laid out like 32-bit pixels.
void DRUVI_BMP_WriteResizedOutputWithAlpha(const uint32_t* sums, uint8_t* out, uint32_t count,
                                           ptrdiff_t step, ColorType type) {
  DRUVI_BMP_Write32bitOutput(reinterpret_cast<const uint8_t*>(sums), out, count, step, type);
}
