// Writing, matching and replaying chunk records.
#include "jpeg/entropy/chunks.h"

#include <cstdlib>

#include "jpeg/entropy/sequential_mcu.h"
#include "jpeg/entropy/stream_state.h"

namespace nalvo::jpeg {
namespace {

// Grows with every bit that is read.
int64_t bitPosition(uint32_t offset, uint32_t unreadBits) {
  // Offset 10 with 12 bits unread gives 80 - 12 = 68. The offset is widened before the
  // multiplication, as a 32-bit product would wrap from 512 MiB on.
  return int64_t{offset} * 8 - unreadBits;
}

}  // namespace

// Relies on `index` being below the number of records, and moves it on, so one call closes one
// record.
void closeChunkRecord(JpegInfo& jpeg) {
  const StreamState state = captureStream(jpeg);
  ChunkRecord& record = jpeg.chunks.records[jpeg.chunks.index++];
  record.offset = state.offset;
  record.bitBuffer = state.bitBuffer;
  record.bitCount = state.bitCount;
}

void searchChunkRecords(JpegInfo& jpeg) {
  ChunkList& chunks = jpeg.chunks;
  const StreamState state = captureStream(jpeg);
  const int64_t position = bitPosition(state.offset, state.bitCount);
  // The last record has none after it to replay.
  for (; !state.coding.outOfData && chunks.index + 1 < chunks.records.size(); ++chunks.index) {
    const ChunkRecord& record = chunks.records[chunks.index];
    // Records that end behind the stream are passed for good: `index` keeps its place between
    // calls, and the stream only moves forward.
    if (bitPosition(record.offset, record.bitCount) < position) continue;
    if (record.offset == state.offset && record.bitCount == state.bitCount &&
        record.bitBuffer == state.bitBuffer) {
      // The matched record's MCU is already decoded, so the replay starts with the one after it.
      ++chunks.index;
      chunks.mode = ChunkMode::Replaying;
    }
    // A record further on is kept for a later call. One at this very bit with other contents is
    // passed once the stream has moved.
    return;
  }
  chunks.mode = ChunkMode::UsedUp;
}

bool replayChunkRecord(JpegInfo& jpeg, Block* const* blocks) {
  ChunkList& chunks = jpeg.chunks;
  const ChunkRecord& record = chunks.records[chunks.index++];
  bool plausible = true;
  for (uint32_t block = 0; block < jpeg.scan.blocksInMcu; ++block) {
    // The predictors are kept up even without `blocks`, since later differences build on them.
    int16_t& predictor = jpeg.entropy.coding.dc[jpeg.entropy.blocks[block].component];
    predictor = static_cast<int16_t>(predictor + record.dcDifferences[block]);
    if (!blocks) continue;
    (*blocks[block])[0] = predictor;
    plausible &= std::abs(predictor) <= kLargestDc;
  }
  ++chunks.replayed;
  const bool resumable = chunks.index < chunks.records.size() || leaveChunkRecords(jpeg);
  return resumable && plausible;
}

bool leaveChunkRecords(JpegInfo& jpeg) {
  if (!jpeg.chunks.isFollowed()) return true;
  // A stream that was only being searched has not left its place, so nothing is restored.
  const bool resumed =
      jpeg.chunks.mode != ChunkMode::Replaying || restoreStream(jpeg, captureStream(jpeg));
  jpeg.chunks.mode = ChunkMode::UsedUp;
  return resumed;
}

}  // namespace nalvo::jpeg
