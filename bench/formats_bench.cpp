// PNG and GIF decoding of a 12 MP photograph, against libpng and giflib.
#include <gif_lib.h>
#include <png.h>

#include <memory>

#include "core/bytes.h"
#include "core/dec_info.h"
#include "formats/png/region.h"
#include "nalvo/gif.h"
#include "support/compare.h"
#include "support/gif_fixtures.h"
#include "support/pictures.h"

namespace nalvo::bench {
namespace {

using test::Bytes;
using test::ByteSpan;

// Races our PNG and GIF decoders, fed with files made from the benchmark picture, against libpng,
// giflib or, for the tile, our own whole decode. The files are encoded outside the timed runs, and
// the PNGs live in function statics, so a contest can hold a mere reference to them. Each decode
// here writes to the one buffer behind output(), which works because the two sides run in turn.
constexpr size_t kPixelCount = size_t{kPhotoWidth} * kPhotoHeight;
constexpr uint32_t kTileSide = 512;

// With filters of libpng's own choice, as files in the wild have them.
Bytes encodePhoto(bool withAlpha) {
  Bytes rows;
  for (size_t i = 0; i < kPixelCount; ++i) {
    rows.insert(rows.end(), &photoRgba()[i * 4], &photoRgba()[i * 4 + 3]);
    // The alpha ramps from 0 to 4031 / 16 = 251 across a row, so no pixel is fully opaque.
    if (withAlpha) rows.push_back(i % kPhotoWidth / 16);
  }
  return test::encodePng(rows, kPhotoWidth, kPhotoHeight, withAlpha ? 4 : 3);
}

const Bytes& rgbPng() {
  static const Bytes file = encodePhoto(false);
  return file;
}

const Bytes& rgbaPng() {
  static const Bytes file = encodePhoto(true);
  return file;
}

uint8_t* output() {
  // Filling with 1 touches the pages, so that neither the first timed decode nor a memory
  // measurement pays for them.
  static Bytes pixels(kPixelCount * 4, 1);
  return pixels.data();
}

// Reads the next bytes of `rest` and returns how many.
size_t consume(void* rest, uint8_t* bytes, size_t count) {
  ByteSpan& span = *static_cast<ByteSpan*>(rest);
  count = std::min(count, span.size());
  std::copy_n(span.data(), count, bytes);
  // Moves the caller's span forward, so that the next call goes on from here. At the end of the
  // data the count is 0.
  span = span.subspan(count);
  return count;
}

bool readWithLibpng(ByteSpan file) {
  png_struct* png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_info* info = png_create_info_struct(png);
  png_set_read_fn(png, &file, [](png_struct* reader, png_byte* bytes, size_t count) {
    consume(png_get_io_ptr(reader), bytes, count);
  });
  png_read_info(png, info);
  // Adds an opaque fourth byte to the pixels of an RGB file and leaves one with alpha as it is, so
  // both fill the 4-byte pixels that the row step below counts on.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  for (size_t y = 0; y < kPhotoHeight; ++y) {
    png_read_row(png, output() + y * kPhotoWidth * 4, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool decodePng(const Bytes& file, uint32_t sample = 1) {
  return decodeNPNG(file.data(), file.size(), npng_read_fn, output(), kPhotoWidth / sample,
                    kPhotoHeight / sample, sample, NALVO_COLOR_RGBA8888);
}

Contest wholePng(const Bytes& file) {
  return {[&file] { return decodePng(file); }, [&file] { return readWithLibpng(file); }};
}

// The dearest tile: at the right edge, and just above an entry of the row index.
Contest pngTile() {
  // The index is built once, while the contest is prepared, so the timed tile doesn't include that
  // work.
  const std::shared_ptr<TileIndexHandle> index = formats::png::TileIndexPtr(
      onBuildTileIndexNPNG(rgbPng().data(), rgbPng().size(), npng_read_fn, NALVO_COLOR_RGBA8888));
  // The left edge sits in the low half, 4032 - 512 = 3520, and the top in the high half, 2286 - 1
  // = 2285. The top has to be 64 bits wide before the shift.
  constexpr uint64_t kOrigin = (kPhotoWidth - kTileSide) | uint64_t{9 * 254 - 1} << 32;
  constexpr uint64_t kSize = kTileSide | uint64_t{kTileSide} << 32;
  return {[index] { return onDecodeNPNGSubset(index.get(), output(), kOrigin, kSize, 1) == 1; },
          [] { return decodePng(rgbPng()); }};
}

// Three bits of red and green, and two of blue.
Bytes makePhotoGif() {
  test::GifFrame frame{.width = kPhotoWidth, .height = kPhotoHeight};
  for (size_t i = 0; i < kPixelCount; ++i) {
    const uint8_t* rgb = &photoRgba()[i * 4];
    // Red keeps its place in bits 5 to 7, green goes to bits 2 to 4 and blue to bits 0 and 1. For
    // example, (200, 100, 255) gives 0xC0 | 0x0C | 0x03 = 0xCF.
    frame.indices.push_back((rgb[0] & 0xE0) | (rgb[1] >> 5) << 2 | rgb[2] >> 6);
  }
  return test::makeGif(kPhotoWidth, kPhotoHeight, {frame});
}

bool readWithGiflib(ByteSpan file) {
  const auto read = [](GifFileType* reader, GifByteType* bytes, int count) -> int {
    return consume(reader->UserData, bytes, count);
  };
  GifFileType* gif = DGifOpen(&file, read, nullptr);
  uint32_t colors[256];
  for (int i = 0; i < 256; ++i) {
    const GifColorType color = gif->SColorMap->Colors[i];
    // Red is in the lowest byte, so a little-endian store puts the bytes down as R, G, B, A.
    colors[i] = color.Red | color.Green << 8 | color.Blue << 16 | 0xFF000000;
  }
  GifRecordType record{};
  bool good = DGifGetRecordType(gif, &record) && DGifGetImageDesc(gif);
  uint8_t line[kPhotoWidth];
  for (size_t y = 0; good && y < kPhotoHeight; ++y) {
    good = DGifGetLine(gif, line, kPhotoWidth);
    uint8_t* row = output() + y * kPhotoWidth * 4;
    for (size_t x = 0; x < kPhotoWidth; ++x) storeUnaligned(row + x * 4, colors[line[x]]);
  }
  // The close comes first in the condition, so that it also runs after a failed read.
  return DGifCloseFile(gif, nullptr) && good;
}

Contest wholeGif() {
  const auto file = std::make_shared<Bytes>(makePhotoGif());
  const auto ours = [file] {
    const DecInfoPtr job(NALVODRUV_CreateDecInfo(NALVO_IO_MEMORY, file->data(), file->size(),
                                                 NALVO_COLOR_RGBA8888, 0));
    return NALVODRUVI_DecodeGIF(job.get(), output(), kPhotoWidth, kPhotoHeight) == 1;
  };
  return {ours, [file] { return readWithGiflib(*file); }};
}

}  // namespace

void registerComparisons() {
  compare("png/whole_rgb", "libpng", 0.95, [] { return wholePng(rgbPng()); });
  compare("png/whole_rgba", "libpng", 0.95, [] { return wholePng(rgbaPng()); });
  compare("png/tile_512", "whole decode", 3, pngTile);
  compare("gif/whole", "giflib", 1.2, wholeGif);
  measureMemory("png/sampled_memory", 1, [] {
    // Creates and touches the output before the measurement starts; the capture below does the
    // same for the input file.
    output();
    return [&file = rgbPng()] { return decodePng(file, 2); };
  });
}

}  // namespace nalvo::bench
