// Between the bit reader's wide buffer, which looks far ahead, and the exact state that is saved.
#include "jpeg/entropy/stream_state.h"

#include <algorithm>

#include "core/marker_walker.h"

namespace nalvo::jpeg {
namespace {

// Turns a position inside the bit buffer into a byte offset with a few leftover bits, and back
// again. Capturing steps back over bytes that were buffered but not used; restoring opens a window
// at the saved offset and puts the leftover bits back on top. The snapshot functions apply this
// pair to the table entry of the current MCU.
constexpr uint32_t kMostSavedBits = 32;

// Assigning whole structs also resets the members not named here, such as the bit count, so any
// saved bits must be loaded afterwards. The floor is the earliest byte to which captureStream may
// step back.
void setWindow(EntropyRecord& entropy, const uint8_t* next, const uint8_t* end, int64_t endOffset,
               bool exhausted) {
  entropy.window = {.end = end, .floor = next, .endOffset = endOffset, .exhausted = exhausted};
  entropy.cursor = {.next = next, .plainEnd = next};
}

// Memory is one window, however large.
void setMemoryWindow(EntropyRecord& entropy, const IOHandle& io, int64_t offset) {
  const auto* source = static_cast<const uint8_t*>(io.source);
  setWindow(entropy, source + offset, source + io.size, io.size, true);
}

}  // namespace

StreamState captureStream(const JpegInfo& jpeg) {
  const EntropyRecord& entropy = jpeg.entropy;
  if (jpeg.chunks.mode == ChunkMode::Replaying) {
    // The index is one past the last replayed record, so it must be at least 1 here.
    const ChunkRecord& last = jpeg.chunks.records[jpeg.chunks.index - 1];
    return {last.offset, last.bitBuffer, last.bitCount, entropy.coding};
  }

  const EntropyWindow& window = entropy.window;
  uint32_t count = entropy.cursor.count - window.padding;
  // Unread bits sit at the top of the buffer and are moved down to bit 0. An empty buffer is
  // handled apart because shifting by 64 is undefined.
  uint64_t bits = count > 0 ? entropy.cursor.bits >> (64 - count) : 0;
  const uint8_t* next = entropy.cursor.next;
  // With 20 unread bits, two bytes are given back and 4 bits remain. At the floor the loop stops
  // early and the remaining bits are saved as they are.
  for (; count >= 8 && next > window.floor; count -= 8, bits >>= 8) {
    --next;
    // A data byte 0xFF came as one or more of them and a zero.
    if (static_cast<uint8_t>(bits) == kMarkerPrefix) {
      while (next > window.floor && next[-1] == kMarkerPrefix) --next;
    }
  }
  // If the window ends at offset 1000 with 200 bytes still ahead, the saved offset is 800.
  const auto offset = static_cast<uint32_t>(window.endOffset - (window.end - next));
  return {offset, static_cast<uint32_t>(bits), count, entropy.coding};
}

bool restoreStream(JpegInfo& jpeg, const StreamState& state) {
  if (!jpeg.reader || state.bitCount > kMostSavedBits) return false;
  EntropyRecord& entropy = jpeg.entropy;
  StreamReader& reader = *jpeg.reader;
  if (isMemory(*reader.io)) {
    // An offset equal to the size is accepted and gives an empty window.
    if (state.offset > reader.io->size) return false;
    setMemoryWindow(entropy, *reader.io, state.offset);
  } else {
    const bool found = reader.seek(state.offset) && reader.position() == state.offset;
    // The window starts out empty but ends at the wanted offset, so offsets worked out from it
    // stay right. It is set even after a failed seek, and then marked exhausted.
    setWindow(entropy, reader.window, reader.window, state.offset, !found);
    if (!found) return false;
  }

  entropy.cursor.count = state.bitCount;
  // The reverse of the capture: 5 saved bits are shifted up by 59.
  entropy.cursor.bits = state.bitCount > 0 ? uint64_t{state.bitBuffer} << (64 - state.bitCount) : 0;
  entropy.coding = state.coding;
  return true;
}

void startStream(JpegInfo& jpeg) {
  const StreamReader& reader = *jpeg.reader;
  const IOHandle& io = *reader.io;
  if (isMemory(io)) {
    setMemoryWindow(jpeg.entropy, io, std::clamp<int64_t>(reader.position(), 0, io.size));
  } else {
    setWindow(jpeg.entropy, reader.data(), reader.data() + reader.left, io.position, false);
  }
  jpeg.entropy.coding = {.restartCountdown = static_cast<uint16_t>(jpeg.restartInterval)};
}

bool recordSnapshot(JpegInfo& jpeg, uint32_t row, EntropyState*& entry) {
  const Snapshots& snapshots = jpeg.snapshots;
  entry = nullptr;
  // With an interval of 10, columns 0, 10 and 20 have entries; column 13 succeeds with a null
  // entry.
  if (jpeg.mcu.column % snapshots.interval != 0) return true;
  entry = snapshots.find(row, jpeg.mcu.column);
  if (entry) entry->stream = captureStream(jpeg);
  return entry != nullptr;
}

bool reloadSnapshot(JpegInfo& jpeg, uint32_t row) {
  if (jpeg.mcu.column % jpeg.snapshots.interval != 0) return true;
  const EntropyState* entry = jpeg.snapshots.find(row, jpeg.mcu.column);
  return entry && entry->valid && restoreStream(jpeg, entry->stream);
}

}  // namespace nalvo::jpeg
