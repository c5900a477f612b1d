// Refilling and moving a reader's window.
#include "core/stream_reader.h"

#include <cstring>

namespace nalvo {

// Keeps a run of unread bytes for parsers and refills it from the handle when a request outgrows
// it. The handle's position lies at the end of that run, so a move within the window changes only
// `offset` and `left`. A move beyond it empties the window first and then seeks the source.
bool StreamReader::refill(int32_t count) {
  if (count < 0 || count > kWindowSize || left < 0 || !window) return false;
  if (isMemory(*io)) {
    window += offset;
  } else {
    // Stream bytes move to the front to free the rest of the block; over memory only the pointer
    // moves, since the bytes are the source's own.
    std::memmove(window, data(), left);
  }
  offset = 0;

  // A healthy stream may deliver less than it was asked for.
  while (left < count) {
    uint8_t* room = window + left;
    const int64_t delivered = NALVODRUV_Read_IO2(io, &room, kWindowSize - left);
    if (delivered < 1 || delivered > kWindowSize - left) return false;
    // The read can point `room` elsewhere, and with nothing unread the window follows it.
    if (left == 0) window = room;
    left += static_cast<int32_t>(delivered);
    total += delivered;
  }
  return true;
}

bool StreamReader::skip(uint32_t count) {
  if (count <= int64_t{left}) {
    take(static_cast<int32_t>(count));
    return true;
  }
  const uint32_t beyond = count - left;
  // With 10 bytes left and 25 to skip, the source moves on by 15, having already delivered the 10.
  const int64_t target = io->position + beyond;
  total += beyond;
  offset = left = 0;
  // A file seek may pass the end without failing, so fill(1) proves that the target exists.
  return NALVODRUV_Seek_IO(io, beyond, SEEK_CUR) >= target && fill(1);
}

bool StreamReader::seek(int64_t position) {
  offset = left = 0;
  return NALVODRUV_Seek_IO(io, position, SEEK_SET) >= 0;
}

bool ScopedReader::open(IOHandle& source) {
  if (!isMemory(source) && !block_.allocate(kWindowSize)) return false;
  io = &source;
  sourceSize = static_cast<uint32_t>(source.size);
  total = offset = left = 0;
  window = isMemory(source) ? static_cast<uint8_t*>(source.source) : block_.data();
  return true;
}

FillResult DRUVJ_CheckBuffer(StreamReader* reader, int32_t count) {
  if (!reader || count < 0) return FillResult::Failed;
  if (reader->left >= count) return FillResult::AlreadyThere;
  return reader->fill(count) ? FillResult::Refilled : FillResult::Failed;
}

uint8_t* DRUVJ_AllocateStreamBuffer(IOHandle* io) {
  if (!io) return nullptr;
  return static_cast<uint8_t*>(kindOf(*io) == IOKind::Memory ? io->source
                                                             : NALVODRUV_OsMalloc(kWindowSize));
}

void DRUVJ_ReleaseStreamBuffer(IOHandle* io, uint8_t* buffer) {
  if (io && kindOf(*io) != IOKind::Memory) NALVODRUV_OsFree(buffer);
}

}  // namespace nalvo
