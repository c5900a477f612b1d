// The two kinds of PNG source, the chunks before the image data, and the ICC probe.
#include "formats/png/open.h"

#include <algorithm>

#include "formats/png/accessors.h"

using namespace nalvo::formats::png;

namespace {

// Opens a PNG from a path, a FILE or memory and reads everything before the image data. openReader
// creates the libpng structs, lets an attach function install the source, and then parses the
// chunks under `guarded`. It records the layout as stored and asks libpng for four-byte pixels, on
// which the rest of the reader relies. File and memory sources differ only in their read and seek
// functions and in the fields that those use.
constexpr char kReadError[] = "Read Error";

void readFromFile(NpngReader* reader, uint8_t* destination, size_t count) {
  // A short read is an error even at the end of the file. png_error does not return.
  if (fread(destination, 1, count, reader->source.file.get()) < count) {
    png_error(reader->png, kReadError);
  }
}

// Takes `file`.
bool attachFile(NpngReader& reader, FILE* file) {
  reader.source.read = readFromFile;
  reader.source.file.reset(file);
  if (!reader.source.file) return false;
  reader.source.size = nalvo::measureFile(reader.source.file.get());
  npng_set_seek_fn(&reader, npng_seek_fn);
  return true;
}

bool attachSource(NpngReader& reader, const void* source, NpngReadFn read, uint32_t length) {
  // Without a read function `source` is a path, and `length` is ignored in favour of the measured
  // file size.
  if (!read) {
    const auto* path = static_cast<const char*>(source);
    return attachFile(reader, NALVODRUV_OsFopen(path, nalvo::kReadingMode));
  }
  reader.source.read = read;
  reader.source.buffer = static_cast<const uint8_t*>(source);
  reader.source.size = length;
  npng_set_buffer_len(&reader, length);
  npng_set_seek_fn(&reader, npng_seek_buffer_fn);
  return true;
}

// Nothing here reads text, and libpng would inflate and keep it: a gigabyte from a megabyte's file.
void passOverCompressedText(png_struct* png) {
  // libpng expects five bytes per name, including its zero. The literal's own terminator completes
  // the second one.
  static constexpr png_byte kNames[] = "zTXt\0iTXt";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kNames, 2);
}

Layout readLayout(png_struct* png, png_info* info) {
  Layout layout{.size = {png_get_image_width(png, info), png_get_image_height(png, info)},
                .bitDepth = png_get_bit_depth(png, info),
                .colorType = png_get_color_type(png, info),
                .channels = png_get_channels(png, info),
                .interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE};
  png_byte* alphas = nullptr;
  int count = 0;
  png_color_16* key = nullptr;
  if (png_get_tRNS(png, info, &alphas, &count, &key) != 0) {
    layout.transparencyCount = count;
    // Copied, because the pointer leads into libpng's info struct.
    if (key) layout.key = *key;
  }
  return layout;
}

void askForRgba(png_struct* png, const Layout& layout) {
  // Drops the low byte of each channel, which is why the alpha rule compares only a key's high
  // byte.
  if (layout.bitDepth == 16) png_set_strip_16(png);
  if (layout.bitDepth < 8) png_set_packing(png);
  if (layout.isGray()) png_set_gray_to_rgb(png);
  if (layout.isPalette()) png_set_palette_to_rgb(png);
  if (layout.isGray() && layout.bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (layout.transparencyCount > 0) png_set_tRNS_to_alpha(png);
  // Adds opaque alpha. Rows that already got theirs from tRNS keep it, since libpng fills only
  // rows without alpha.
  if (!layout.hasAlphaChannel()) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
}

}  // namespace

void npng_read_fn(NpngReader* reader, uint8_t* destination, size_t count) {
  Source& source = reader->source;
  // std::cmp_greater compares by value across signedness, so a negative remainder, after a seek
  // past the end, counts as too small and not as huge.
  if (std::cmp_greater(count, source.buffer_len - source.io_buff_pos)) {
    png_error(reader->png, kReadError);
  }
  std::copy_n(source.buffer + source.io_buff_pos, count, destination);
  source.io_buff_pos += count;
}

int npng_seek_fn(NpngReader* reader, uint32_t offset) {
  return fseek(reader->source.file.get(), offset, SEEK_SET);
}

// Always succeeds. A bad offset shows up only in the next read.
int npng_seek_buffer_fn(NpngReader* reader, uint32_t offset) {
  npng_set_io_buff_pos(reader, offset);
  return 0;
}

namespace {

template <typename Attach>
int openReader(NpngReader** reader, png_info** info, Attach attach) {
  *reader = npng_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, npng_error_fn, nullptr);
  // Later failures leave the reader, and the info if it was created, in the caller's pointers, so
  // the caller has them to destroy even when the result is 0.
  if (!*reader) return 0;
  NpngReader& opened = **reader;
  *info = opened.info = png_create_info_struct(opened.png);
  if (!*info || !attach(opened)) return 0;

  return guarded(opened, [&opened] {
    // Both settings must come before png_read_info, which reads the chunks they apply to and stops
    // after the first IDAT header, where startImageData takes over.
    png_set_keep_unknown_chunks(opened.png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    passOverCompressedText(opened.png);
    png_read_info(opened.png, opened.info);
    opened.layout = readLayout(opened.png, opened.info);
    askForRgba(opened.png, opened.layout);
  });
}

}  // namespace

int onDecodeNPNGInit(NpngReader** reader, png_info** info, const void* source, NpngReadFn read,
                     uint32_t length) {
  return source && openReader(reader, info, [&](NpngReader& opened) {
           return attachSource(opened, source, read, length);
         });
}

bool nalvo::formats::png::openPngFile(NpngReader** reader, png_info** info, FILE* file) {
  // Holds the file until the attach step takes it, so it is not lost if creating the structs fails
  // first.
  nalvo::FilePtr owned(file);
  return openReader(reader, info,
                    [&](NpngReader& opened) { return attachFile(opened, owned.release()); });
}

void parseNPNG_icc(const void* source, int32_t length, int32_t* hasIcc) {
  OpenPng file;
  // A positive length selects memory, any other a path. If opening fails, `hasIcc` keeps its old
  // value, so callers should set it beforehand.
  if (hasIcc && file.open(source, length > 0 ? npng_read_fn : nullptr, length)) {
    *hasIcc = npng_is_iccp(file.reader, file.info);
  }
}
