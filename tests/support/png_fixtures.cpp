// PNG files of every kind, written and read back by libpng.
#include "support/png_fixtures.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/bytes.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

// Builds PNG files from a recipe, cuts their compressed data into chunks of other sizes, and reads
// files back as RGBA. libpng moves bytes through append and consume, which find their buffer in
// its I/O pointer. splitPngData works on the chunks directly, without libpng. In reading, an error
// leaves through jumpQuietly and lands in readPixels, whose false becomes an empty result.
void ignoreWarning(png_struct*, const char*) {}
void jumpQuietly(png_struct* png, const char*) { png_longjmp(png, 1); }

void append(png_struct* png, png_byte* bytes, size_t count) {
  auto& file = *static_cast<Bytes*>(png_get_io_ptr(png));
  file.insert(file.end(), bytes, bytes + count);
}

void consume(png_struct* png, png_byte* bytes, size_t count) {
  auto& rest = *static_cast<ByteSpan*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below never runs past the end.
  if (count > rest.size()) png_error(png, "truncated");
  std::copy_n(rest.begin(), count, bytes);
  rest = rest.subspan(count);
}

void setPalette(png_struct* png, png_info* info, const PngRecipe& recipe) {
  // Depths 2, 4 and 8 get 3, 15 and 255 colours, so the highest index has no entry.
  const int count = recipe.bitDepth == 1 ? 2 : (1 << recipe.bitDepth) - 1;
  const Bytes colors = randomBytes(count * 3, 7);
  png_set_PLTE(png, info, reinterpret_cast<const png_color*>(colors.data()), count);
  Bytes alphas = randomBytes(count / 2 + 1, 8);
  // One entry is certain to be fully transparent. Entries beyond the end of this list are opaque
  // by the PNG rules.
  alphas[0] = 0;
  if (recipe.transparency) png_set_tRNS(png, info, alphas.data(), alphas.size(), nullptr);
}

void setKey(png_struct* png, png_info* info, const uint8_t* pixel, int depth) {
  const auto sample = [=](int i) -> uint16_t {
    // Below 8 bits the first pixel sits in the top bits of its byte: at depth 4, 0xA7 gives 0xA.
    return depth == 16 ? loadBe16(pixel + i * 2) : pixel[i] >> (8 - depth);
  };
  png_color_16 key{};
  key.gray = key.red = sample(0);
  if (png_get_channels(png, info) == 3) {
    key.green = sample(1);
    key.blue = sample(2);
  }
  png_set_tRNS(png, info, nullptr, 0, &key);
}

void appendChunk(Bytes& file, const char* name, ByteSpan data) {
  const size_t start = file.size();
  // The 12 bytes are length, name and checksum, 4 each. The checksum covers name and data but not
  // the length.
  file.resize(start + 12 + data.size());
  storeBe32(&file[start], data.size());
  std::memcpy(&file[start + 4], name, 4);
  std::ranges::copy(data, &file[start + 8]);
  storeBe32(&file[file.size() - 4], crc32(0, &file[start + 4], data.size() + 4));
}

bool readPixels(png_struct* png, png_info* info, PngPixels& pixels) {
  // Errors in any libpng call below come back here. The jump skips destructors, so objects that
  // need one belong in the caller, as `pixels` does.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_info(png, info);
  pixels.width = png_get_image_width(png, info);
  pixels.height = png_get_image_height(png, info);
  png_color_16* key = nullptr;
  int count = 0;
  pixels.hasTransparencyChunk = png_get_tRNS(png, info, nullptr, &count, &key) != 0;
  // Keeps the key at its full 16 bits, which the samples lose to png_set_strip_16 below.
  if (pixels.hasTransparencyChunk && png_get_bit_depth(png, info) == 16) {
    const uint16_t gray = key->gray;
    pixels.wideKey = png_get_channels(png, info) == 1 ? png_color_16{0, gray, gray, gray, 0} : *key;
  }
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Fills in alpha only where the image has none after the expansion, so each pixel takes the 4
  // bytes that `stride` counts on.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const size_t stride = size_t{pixels.width} * 4;
  pixels.rgba.resize(stride * pixels.height);
  // An interlaced image takes seven passes over the same rows. Each pass adds its own pixels, so
  // the rows must keep what earlier passes left.
  for (int passes = png_set_interlace_handling(png); passes > 0; --passes) {
    for (size_t y = 0; y < pixels.height; ++y) png_read_row(png, &pixels.rgba[y * stride], nullptr);
  }
  return true;
}

}  // namespace

Bytes makePng(const PngRecipe& recipe) {
  Bytes file;
  png_struct* png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
  png_info* info = png_create_info_struct(png);
  png_set_write_fn(png, &file, append, [](png_struct*) {});
  // Rows may hold an index that the shortened palette lacks, and libpng would otherwise complain
  // about it.
  png_set_check_for_invalid_index(png, 0);
  png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bitDepth, recipe.colorType,
               recipe.interlaced, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const size_t stride = png_get_rowbytes(png, info);
  const Bytes rows = recipe.rows.empty() ? randomBytes(stride * recipe.height) : recipe.rows;
  if (recipe.colorType == PNG_COLOR_TYPE_PALETTE) {
    setPalette(png, info, recipe);
  } else if (recipe.transparency) {
    // Taking the key from the first pixel makes sure that at least one pixel matches it.
    setKey(png, info, rows.data(), recipe.bitDepth);
  }
  if (!recipe.iccProfile.empty()) {
    png_set_iCCP(png, info, "profile", 0, recipe.iccProfile.data(), recipe.iccProfile.size());
  }
  // All filters are enabled before the first row so that libpng keeps the previous row, which Up,
  // Average and Paeth need when they are chosen later.
  png_set_filter(png, 0, PNG_ALL_FILTERS);
  png_write_info(png, info);
  for (int passes = png_set_interlace_handling(png); passes > 0; --passes) {
    for (size_t y = 0; y < recipe.height; ++y) {
      png_write_row(png, &rows[y * stride]);
      // Sets the filter for the next row: after row 0 comes None for row 1, after row 4 Paeth for
      // row 5, and then None again. Row 0 is left to libpng's choice.
      if (recipe.width > 1 && recipe.height > 1) png_set_filter(png, 0, PNG_FILTER_NONE << y % 5);
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

Bytes splitPngData(ByteSpan file, const std::vector<size_t>& sizes, void (*editStream)(Bytes&)) {
  Bytes result(file.begin(), file.begin() + 8);
  Bytes stream;
  // Starts after the 8-byte signature and steps over whole chunks: an IHDR with 13 bytes of data
  // moves `at` from 8 to 33. The file must contain an IEND, which ends the walk.
  for (size_t at = 8; std::memcmp(&file[at + 4], "IEND", 4) != 0; at += 12 + loadBe32(&file[at])) {
    const auto* name = reinterpret_cast<const char*>(&file[at + 4]);
    const ByteSpan data = file.subspan(at + 8, loadBe32(&file[at]));
    if (std::memcmp(name, "IDAT", 4) == 0) {
      stream.insert(stream.end(), data.begin(), data.end());
    } else {
      // Other chunks are copied at once and the data follows later, so a chunk that stood after
      // the IDATs ends up before them.
      appendChunk(result, name, data);
    }
  }
  if (editStream) editStream(stream);
  ByteSpan rest = stream;
  for (size_t i = 0; !rest.empty(); ++i) {
    // A stream of 10 bytes with sizes 3 and 4 becomes chunks of 3, 4 and 3. `sizes` must not be
    // empty and needs a nonzero entry, or the loop would not end.
    const size_t size = std::min(sizes[i % sizes.size()], rest.size());
    appendChunk(result, "IDAT", rest.first(size));
    rest = rest.subspan(size);
  }
  appendChunk(result, "IEND", {});
  return result;
}

std::optional<PngPixels> readPngPlainly(ByteSpan file) {
  png_struct* png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpQuietly, ignoreWarning);
  png_info* info = png_create_info_struct(png);
  // consume shortens this function's own copy of the span, so the caller's stays whole.
  png_set_read_fn(png, &file, consume);
  PngPixels pixels;
  const bool read = readPixels(png, info, pixels);
  png_destroy_read_struct(&png, &info, nullptr);
  return read ? std::optional(std::move(pixels)) : std::nullopt;
}

}  // namespace nalvo::test
