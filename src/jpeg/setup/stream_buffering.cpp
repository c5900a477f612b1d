// Copies a stream source into memory, for decodes that have to jump around in it.
#include <algorithm>

#include "jpeg/setup/segments.h"

namespace nalvo::jpeg {
namespace {

// Returns how many bytes of `room` the stream filled.
size_t readInBlocks(IOHandle& io, std::span<uint8_t> room) {
  size_t done = 0;
  while (done < room.size()) {
    const size_t wanted = std::min<size_t>(room.size() - done, kWindowSize);
    const size_t obtained = readFully(io, &room[done], wanted);
    done += std::min(obtained, wanted);
    if (obtained < wanted) break;
  }
  return done;
}

// Fills in what the stream delivered before now, as far as it can still be had, and returns the
// offset from which reading goes on.
size_t recoverStart(StreamReader& reader, std::span<uint8_t> copy) {
  IOHandle& io = *reader.io;
  if (io.rewind && NALVODRUV_Seek_IO(&io, 0, SEEK_SET) == 0) return 0;
  const int64_t held = std::min<int64_t>(reader.offset + reader.left, io.position);
  std::copy_n(reader.data() + reader.left - held, held, copy.begin() + (io.position - held));
  return static_cast<size_t>(io.position);
}

}  // namespace

bool bufferStreamSource(StreamReader& reader) {
  IOHandle& io = *reader.io;
  const int64_t position = reader.position();
  Buffer<uint8_t> copy;
  if (position < 0 || io.size < io.position || !copy.allocateZeroed(io.size)) return false;

  const size_t start = recoverStart(reader, copy.span());
  io.size = static_cast<int64_t>(start + readInBlocks(io, copy.span().subspan(start)));
  io.kind = NALVO_IO_OWNED_MEMORY;
  io.source = copy.release();
  io.read = nullptr;
  io.skip = nullptr;
  io.rewind = nullptr;

  // The reader's block stays with whoever allocated it.
  reader.window = static_cast<uint8_t*>(io.source);
  reader.sourceSize = static_cast<uint32_t>(io.size);
  reader.total = static_cast<uint32_t>(position);
  return reader.seek(position);
}

}  // namespace nalvo::jpeg
