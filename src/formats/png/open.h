// Opens a PNG from a path or a buffer, ready to deliver rows of R, G, B, A bytes.
#pragma once

#include "formats/png/reader.h"

// Reads up to the image data. Returns 1 or 0; after either, the caller releases what `*reader` and
// `*info` have become.
NALVO_EXPORT int onDecodeNPNGInit(NpngReader** reader, png_info** info, const void* source,
                                  NpngReadFn read, uint32_t length);

// The seek callbacks of a path and of a buffer. They return 0 on success.
NALVO_EXPORT int npng_seek_fn(NpngReader* reader, uint32_t offset);
NALVO_EXPORT int npng_seek_buffer_fn(NpngReader* reader, uint32_t offset);

namespace nalvo::formats::png {

// onDecodeNPNGInit over a file that is open already, which it takes whether or not it opens.
bool openPngFile(NpngReader** reader, png_info** info, FILE* file);

// Owns a reader and its info.
struct OpenPng {
  NpngReader* reader = nullptr;
  png_info* info = nullptr;

  OpenPng() = default;
  OpenPng(const OpenPng&) = delete;
  OpenPng& operator=(const OpenPng&) = delete;
  ~OpenPng() { npng_destroy_read_struct(&reader, &info, nullptr); }

  [[nodiscard]] bool open(const void* source, NpngReadFn read, uint32_t length) {
    return onDecodeNPNGInit(&reader, &info, source, read, length);
  }
  // Takes `file`.
  [[nodiscard]] bool open(FILE* file) { return openPngFile(&reader, &info, file); }
};

}  // namespace nalvo::formats::png
