// Making and releasing a reader, and the trampolines through which libpng reaches its callbacks.
#include "formats/png/reader.h"

#include <cstring>
#include <utility>

#include "core/bytes.h"

using namespace nalvo;

namespace {

// Wraps libpng's struct in a reader, and gives libpng that reader as its error, memory and I/O
// pointer. The trampolines get it back from there and call its callbacks, or do without: an error
// jumps, a warning is dropped, and memory comes from the C heap. Reads pass through
// npng_read_data(), which keeps the byte count that the check of chunk headers needs. The record
// has to be filled before libpng's struct is made and to outlive it, since libpng allocates and
// frees through it.
NpngReader* readerOf(void* pointer) { return static_cast<NpngReader*>(pointer); }

void onError(png_struct* png, const char* message) {
  NpngReader* reader = readerOf(png_get_error_ptr(png));
  // While the reader is being made, the jump is libpng's own.
  if (reader->png && reader->callbacks.error) reader->callbacks.error(reader, message);
  // Reached when there is no callback or when it returns, because an error function must not
  // return to libpng.
  png_longjmp(png, 1);
}

void onWarning(png_struct* png, const char* message) {
  NpngReader* reader = readerOf(png_get_error_ptr(png));
  if (reader->callbacks.warning) reader->callbacks.warning(reader, message);
}

void* onAllocate(png_struct* png, png_alloc_size_t size) {
  NpngReader* reader = readerOf(png_get_mem_ptr(png));
  return reader->callbacks.allocate ? reader->callbacks.allocate(reader, size) : std::malloc(size);
}

void onRelease(png_struct* png, void* block) {
  NpngReader* reader = readerOf(png_get_mem_ptr(png));
  reader->callbacks.release ? reader->callbacks.release(reader, block) : std::free(block);
}

// libpng allocates and clears as much as a chunk claims, up to 2 GB, before it finds that the file
// is shorter. Image data is read piece by piece, and what there is of it is still shown.
void checkChunkHeader(const NpngReader& reader, const uint8_t* header) {
  const formats::png::Source& source = reader.source;
  // The sum is taken in 64 bits, so a huge claim cannot wrap around. With 41 bytes read of a file
  // of 100, a claim of 59 passes and one of 60 is an error. The 4 bytes of the checksum are not
  // counted.
  const bool passesEnd = int64_t{source.bytes_read_total} + loadBe32(header) > source.size;
  // An unknown size is negative, and every chunk would seem to pass it.
  if (passesEnd && source.size >= 0 && std::memcmp(header + 4, "IDAT", 4) != 0) {
    png_error(reader.png, "Chunk passes the end of the file");
  }
}

void onRead(png_struct* png, png_byte* buffer, size_t length) {
  NpngReader* reader = readerOf(png_get_io_ptr(png));
  npng_read_data(reader, buffer, length);
  // In this state libpng asks for a chunk's length and name in one read of 8 bytes, so both are in
  // `buffer` by now.
  if ((png_get_io_state(png) & PNG_IO_CHUNK_HDR) != 0) checkChunkHeader(*reader, buffer);
}

}  // namespace

NpngReader* npng_create_read_struct(const char* version, void* errorPointer, NpngMessageFn error,
                                    NpngMessageFn warning) {
  return npng_create_read_struct_2(version, errorPointer, error, warning, nullptr, nullptr,
                                   nullptr);
}

NpngReader* npng_create_read_struct_2(const char* version, void* errorPointer, NpngMessageFn error,
                                      NpngMessageFn warning, void* memoryPointer,
                                      NpngAllocateFn allocate, NpngReleaseFn release) {
  auto reader = tryMake<NpngReader>();
  if (!reader) return nullptr;
  // Comes before libpng's struct is made, which already allocates through these callbacks.
  reader->callbacks = {errorPointer, error, warning, memoryPointer, allocate, release};
  reader->png = png_create_read_struct_2(version, reader.get(), onError, onWarning, reader.get(),
                                         onAllocate, onRelease);
  if (!reader->png) return nullptr;
  png_set_read_fn(reader->png, reader.get(), onRead);
  return reader.release();
}

void npng_destroy_read_struct(NpngReader** reader, NpngInfo** info, NpngInfo** endInfo) {
  if (!reader || !*reader) return;
  // libpng's part goes first: its memory is released through callbacks that are read from the
  // record.
  png_destroy_read_struct(&(*reader)->png, info, endInfo);
  // The caller's pointer becomes null, so a second call does nothing.
  delete std::exchange(*reader, nullptr);
}

void npng_error_fn(NpngReader* reader, const char* /*message*/) { png_longjmp(reader->png, 1); }

void npng_read_data(NpngReader* reader, uint8_t* buffer, size_t length) {
  if (!reader->source.read) png_error(reader->png, "Call to NULL read function");
  reader->source.read(reader, buffer, length);
  // Counted after the callback, so a read that jumps out with an error adds nothing.
  reader->source.bytes_read_total += length;
}

int npng_seek_data(NpngReader* reader, uint32_t offset) {
  if (!reader->source.seek_fn) png_error(reader->png, "Call to NULL seek function");
  return reader->source.seek_fn(reader, offset);
}

void npng_set_seek_fn(NpngReader* reader, NpngSeekFn seek) {
  if (reader) reader->source.seek_fn = seek;
}

void npng_read_update_info(NpngReader* reader, png_info* info) {
  if (!reader) return;
  if (reader->row_index) {
    reader->row_index->rows.forgetPreviousRow();
  } else if (!std::exchange(reader->infoUpdated, true)) {
    png_read_update_info(reader->png, info);
  }
}
