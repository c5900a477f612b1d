// The PNG reader: libpng's, wrapped in a record that adds seeking, a byte count and a row index.
//
// Errors are raised as libpng raises them, by a long jump. So whatever can raise one runs inside
// guarded(), and no object with a destructor may live between the two.
#pragma once

#include <png.h>

#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/export.h"
#include "core/io.h"
#include "core/memory.h"
#include "formats/png/layout.h"
#include "formats/png/row_index.h"
#include "nalvo/npng.h"

using NpngSeekFn = int (*)(NpngReader* reader, uint32_t offset);
using NpngMessageFn = void (*)(NpngReader* reader, const char* message);
using NpngAllocateFn = void* (*)(NpngReader* reader, size_t size);
using NpngReleaseFn = void (*)(NpngReader* reader, void* block);

namespace nalvo::formats::png {

struct Callbacks {
  void* errorPointer = nullptr;
  NpngMessageFn error = nullptr;
  NpngMessageFn warning = nullptr;
  void* memoryPointer = nullptr;
  NpngAllocateFn allocate = nullptr;
  NpngReleaseFn release = nullptr;
};

struct Source {
  NpngReadFn read = nullptr;
  NpngSeekFn seek_fn = nullptr;
  uint32_t bytes_read_total = 0;  // the offset in the file until the first seek
  int64_t size = -1;              // negative when unknown
  FilePtr file;
  const uint8_t* buffer = nullptr;
  uint32_t io_buff_pos = 0;
  int64_t buffer_len = 0;
};

// See skip_src_rows_count.
struct RowSampler {
  uint32_t diff_cur_y = 0;
  uint32_t y_sample = 0;
  uint32_t org_img_curr_y = 0;
};

}  // namespace nalvo::formats::png

struct NpngReader {
  png_struct* png = nullptr;
  png_info* info = nullptr;  // the opener's
  nalvo::formats::png::Callbacks callbacks;
  nalvo::formats::png::Source source;
  nalvo::formats::png::Layout layout;
  bool bgr = false;  // rows come out as B, G, R, A
  bool infoUpdated = false;
  nalvo::formats::png::RowSampler sampler;
  nalvo::MallocPtr<void> pre_buffer_iter;
  std::unique_ptr<npng_row_index> row_index;
  // The stream, the inflater and the row position are the reader's, so a region handle's decodes
  // take turns on it.
  std::mutex regionDecode;
  // Set for good when the handle's holder ends it; its region decodes look at it before each row.
  std::atomic<bool> regionsStopped{false};
};

// Null when out of memory or for another version of libpng. Warnings are dropped without a
// callback, and libpng's memory comes from the C heap without the pair of allocators.
NALVO_EXPORT NpngReader* npng_create_read_struct(const char* version, void* errorPointer,
                                                 NpngMessageFn error, NpngMessageFn warning);
NALVO_EXPORT NpngReader* npng_create_read_struct_2(const char* version, void* errorPointer,
                                                   NpngMessageFn error, NpngMessageFn warning,
                                                   void* memoryPointer, NpngAllocateFn allocate,
                                                   NpngReleaseFn release);

// The error callback that jumps to the guard.
NALVO_EXPORT void npng_error_fn(NpngReader* reader, const char* message);

// These two raise an error when the reader lacks the callback.
NALVO_EXPORT void npng_read_data(NpngReader* reader, uint8_t* buffer, size_t length);
NALVO_EXPORT int npng_seek_data(NpngReader* reader, uint32_t offset);
NALVO_EXPORT void npng_set_seek_fn(NpngReader* reader, NpngSeekFn seek);

// Starts the rows: libpng's once, or, with an index, those of the current pass afresh.
NALVO_EXPORT void npng_read_update_info(NpngReader* reader, png_info* info);

namespace nalvo::formats::png {

// Errors that several stages raise.
constexpr char kOutOfMemory[] = "Out of memory";
constexpr char kSeekError[] = "Seek Error";

// Returns whether `body` ran to its end. Guards do not nest.
template <typename Body>
[[gnu::noinline]] bool guarded(NpngReader& reader, Body body) {
  // An error outside a guard must abort rather than jump into a frame that is gone.
  const auto disarm = [&reader] { png_set_longjmp_fn(reader.png, nullptr, sizeof(jmp_buf)); };
  if (setjmp(png_jmpbuf(reader.png)) != 0) {
    disarm();
    return false;
  }
  body();
  disarm();
  return true;
}

}  // namespace nalvo::formats::png
