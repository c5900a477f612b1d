// Fuzzes whole, sampled and region PNG decodes, and holds our row reader to libpng's pixels.
#include <zlib.h>

#include "core/bytes.h"
#include "formats/png/region.h"
#include "formats/png_decoding.h"
#include "fuzz/support/fuzzer.h"

namespace nalvo::fuzz {
namespace {

// Decodes a mutated PNG several ways and aborts when a full-size region differs from the whole
// decode. runOne reads the size straight from the header to bound the work, usually repairs the
// CRCs, then makes a sampled decode. After that, RGB565 gets a whole decode, while the other two
// types go through decodeRegions.
constexpr uint64_t kMostPixels = 300'000;

// Without right CRCs a mutated file would end at its first chunk.
void repairCrcs(Bytes& file) {
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length = loadBe32(&file[at]);
    // A chunk takes 12 bytes besides its data; one that claims more than is left ends the repair.
    if (length > file.size() - at - 12) return;
    // The CRC covers type and data but not the length. For a 13-byte chunk at 8, it covers 17
    // bytes from 12 and is stored at 29; the next chunk starts at 33.
    storeBe32(&file[at + 8 + length], crc32(0, &file[at + 4], length + 4));
    at += 12 + length;
  }
}

// Data that is stored rather than compressed lets a mutation reach filters and pixels.
void storeUncompressed(Bytes& stream) {
  Bytes rows(1 << 16);
  uLongf size = rows.size();
  uncompress(rows.data(), &size, stream.data(), stream.size());
  // compress2 needs room for its worst case, so the stream grows to that bound and is then trimmed
  // to what was written.
  stream.resize(compressBound(size));
  uLongf storedSize = stream.size();
  compress2(stream.data(), &storedSize, rows.data(), size, Z_NO_COMPRESSION);
  stream.resize(storedSize);
}

void decodeRegions(const Bytes& file, uint32_t type, Input& input) {
  const formats::png::TileIndexPtr index = test::indexPng(file, type);
  if (!index) return;
  const uint32_t width = index->width;
  const uint32_t height = index->height;
  for (int region = 0; region < 2; ++region) {
    // Runs from 0 to `width` inclusive, so a region may start just past the last column.
    const uint32_t x = input.byte() * width / 255;
    const uint32_t y = input.byte() * height / 255;
    test::decodePngRegion(index, x, y, input.number(0, 40), input.number(0, 300),
                          input.number(0, 5));
  }
  // Compared only if the plain reader accepts the file, since on damaged data the two ways may
  // stop at different rows.
  if (test::readPngPlainly(file) && test::decodePngRegion(index, 0, 0, width, height) !=
                                        test::decodePng(file, width, height, 1, type)) {
    abort();
  }
}

}  // namespace

void makeSeeds(Seeds& seeds) {
  for (const test::PngRecipe& kind : test::everyPngKind(9, 10)) {
    seeds.add(test::splitPngData(test::makePng(kind), {0, 100}, storeUncompressed));
  }
  for (const bool interlaced : {false, true}) {
    seeds.add(test::makePng({3, 600, PNG_COLOR_TYPE_GRAY, 2, interlaced}));
  }
  seeds.addCorpus("png", ".png");
}

void runOne(Input& input) {
  Bytes file = input.file();
  // 24 bytes reach to the end of the height field, read below at offset 20.
  if (file.size() < 24) return;
  const uint32_t width = loadBe32(&file[16]);
  const uint32_t height = loadBe32(&file[20]);
  // Multiplied in 64 bits: 65536 * 65536 would wrap to 0 in 32 and pass.
  if (uint64_t{width} * height > kMostPixels) return;
  if (input.byte() != UINT8_MAX) repairCrcs(file);

  int32_t hasIcc = 0;
  parseNPNG_icc(file.data(), file.size(), &hasIcc);
  const auto type =
      input.oneOf<uint32_t>({NALVO_COLOR_RGBA8888, NALVO_COLOR_BGRA8888, NALVO_COLOR_RGB565});
  // These sizes have nothing to do with the picture's own, and the sample size may be 0.
  test::decodePng(file, input.number(1, 40), input.number(1, 40), input.number(0, 8), type);
  if (type != NALVO_COLOR_RGB565) return decodeRegions(file, type, input);
  if (width > 0 && height > 0) test::decodePng(file, width, height, 1, type);
}

}  // namespace nalvo::fuzz
