// BMP and WBMP files.
#include "support/bmp_fixtures.h"

#include <algorithm>
#include <cstdlib>

#include "core/bytes.h"

namespace nalvo::test {
namespace {

// Builds BMP and WBMP files byte by byte, so that tests can also ask for unusual headers.
// packBmpRows turns pixel values into padded rows, makeBmp puts the headers, masks and palette of
// a recipe before them, and encodeBmp chains the two for RGBA input.
void appendLe(Bytes& file, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) file.push_back(value >> (8 * i));
}

// Writes groups of seven bits, highest first, with the top bit set on all but the last: 300
// becomes 0x82 0x2C. Leading zero groups are left out.
void appendMultibyte(Bytes& file, uint32_t value) {
  for (int shift = 28; shift > 0; shift -= 7) {
    if (value >> shift != 0) file.push_back(0x80 | value >> shift);
  }
  file.push_back(value & 0x7F);
}

}  // namespace

Bytes makeBmp(const BmpRecipe& recipe) {
  const bool core = recipe.headerSize == 12;
  Bytes file{'B', 'M'};
  file.resize(14);
  appendLe(file, recipe.headerSize, 4);
  appendLe(file, recipe.width, core ? 2 : 4);
  appendLe(file, recipe.height, core ? 2 : 4);
  appendLe(file, 1, 2);
  appendLe(file, recipe.bitCount, 2);
  if (!core) {
    appendLe(file, recipe.compression, 4);
    file.resize(54);
    for (const uint32_t mask : recipe.masks) appendLe(file, mask, 4);
    // The masks start at 54 in any case; a longer header is padded, and the maximum keeps masks
    // that follow a 40-byte header.
    file.resize(std::max<size_t>(file.size(), 14 + recipe.headerSize));
  }
  for (size_t i = 0; i < recipe.palette.size(); i += 3) {
    const uint8_t* rgb = &recipe.palette[i];
    appendLe(file, rgb[0] << 16 | rgb[1] << 8 | rgb[2], core ? 3 : 4);
  }
  // Must come before the data is appended, since the size so far is the offset of the pixels.
  storeUnaligned<uint32_t>(&file[10], file.size());
  file.insert(file.end(), recipe.data.begin(), recipe.data.end());
  storeUnaligned<uint32_t>(&file[2], file.size());
  return file;
}

Bytes packBmpRows(const BmpRecipe& recipe, const std::vector<uint32_t>& values) {
  const size_t width = recipe.width;
  const size_t height = std::abs(recipe.height);
  const uint32_t bits = recipe.bitCount;
  // Rows are padded to four bytes: three pixels of 24 bits take 12 bytes, not 9.
  const size_t stride = (width * bits + 31) / 32 * 4;
  Bytes data(stride * height);
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t y = recipe.height < 0 ? i / width : height - 1 - i / width;
    const size_t bit = i % width * bits;
    uint8_t* at = &data[y * stride + bit / 8];
    // The leftmost pixel takes the highest bits. The memcpy below then copies bits / 8 = 0 bytes.
    if (bits < 8) *at |= values[i] << (8 - bits - bit % 8);
    std::memcpy(at, &values[i], bits / 8);
  }
  return data;
}

Bytes encodeBmp(ByteSpan rgba, int32_t width, int32_t height) {
  std::vector<uint32_t> values;
  for (size_t i = 0; i < rgba.size(); i += 4) values.push_back(loadBe32(&rgba[i]) >> 8);
  BmpRecipe recipe{.width = width, .height = height};
  recipe.data = packBmpRows(recipe, values);
  return makeBmp(recipe);
}

Bytes makeWbmp(uint32_t width, uint32_t height, ByteSpan pixels) {
  Bytes file{0, 0};
  appendMultibyte(file, width);
  appendMultibyte(file, height);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Starts again at 0 with each row, so a row of 10 pixels takes two bytes of its own.
    const size_t bit = i % width % 8;
    if (bit == 0) file.push_back(0);
    file.back() |= (pixels[i] & 1) << (7 - bit);
  }
  return file;
}

}  // namespace nalvo::test
