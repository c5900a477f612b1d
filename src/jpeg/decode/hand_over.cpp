// The hand-over between two decoders, and the decode in which two threads share rows.
#include "jpeg/decode/hand_over.h"

#include "jpeg/decode/row_runner.h"
#include "jpeg/entropy/stream_state.h"

namespace nalvo::jpeg {
namespace {

// A decoder between two iMCU rows. Row 0 means that nothing has been noted yet.
struct HandOver {
  // The row at which the noted state begins, not the last one decoded.
  uint32_t imcuRow;
  StreamState stream;
  Cursors cursors;
  uint32_t rowsWritten;
};

// The caller holds the job's mutex. Null when out of memory.
HandOver* handOverOf(DecInfo& job) {
  // Made on first use and shared by both threads. Without the mutex each of them could make its
  // own record, and one would be lost.
  if (!job.parallel.handOver) job.parallel.handOver = allocateRecord<HandOver>().release();
  return static_cast<HandOver*>(job.parallel.handOver);
}

HandOver stateOf(const JpegInfo& jpeg) {
  return {jpeg.imcuRow, captureStream(jpeg), jpeg.output.cursors, jpeg.output.rowsWritten};
}

HandOverResult handOver(const JpegInfo& jpeg, HandOver& record) {
  if (loadRelaxed(*jpeg.job->parallel.handOverLink) != 0) return HandOverResult::NothingToTake;
  // Of 20 iMCU rows the last one noted is row 8: 8 + 1 is below 10, while row 9 gives 10 and is
  // left out.
  if (jpeg.imcuRow + 1 >= jpeg.frame.imcuRows() / 2) return HandOverResult::None;
  record = stateOf(jpeg);
  return HandOverResult::Recorded;
}

// With a record at row 5, a decoder at row 3 learns that the other is ahead, one at row 5 takes
// the stream over, and one at row 7 is told that the record is behind it.
HandOverResult takeOver(JpegInfo& jpeg, const HandOver& record) {
  if (record.imcuRow == 0) return HandOverResult::NothingToTake;
  if (record.imcuRow > jpeg.imcuRow) return HandOverResult::OtherIsAhead;
  if (record.imcuRow < jpeg.imcuRow) return HandOverResult::OtherIsBehind;
  return restoreStream(jpeg, record.stream) ? HandOverResult::TookOver : HandOverResult::None;
}

// Skip still runs the row through the decoder, since the stream has to be read past it. CaughtUp
// has only moved the decoder, and no row was read.
enum class Turn { Decode, Skip, CaughtUp, Stop };

Turn takeTurn(const DualDecodeArg& arg) {
  constexpr int32_t kFree = 0;
  constexpr int32_t kClaimed = 1;
  JpegInfo& jpeg = *arg.jpeg;
  const MutexLock lock(arg.job->family.mutex);
  const HandOver* record = handOverOf(*arg.job);
  int32_t& claim = arg.claims[jpeg.output.scaledRow];
  if (!record || (claim != kFree && claim != kClaimed)) return Turn::Stop;
  // The old value tells who came first. Test and set happen under one lock, so a row goes to one
  // thread only.
  if (std::exchange(claim, kClaimed) == kFree) return Turn::Decode;
  // A jump pays only forwards. At row 4 with a record at row 9, the decoder goes straight to row 9
  // and claims that one on its next turn.
  if (record->imcuRow <= jpeg.imcuRow) return Turn::Skip;

  startAtImcuRow(jpeg, record->imcuRow);
  jpeg.output.cursors = record->cursors;
  jpeg.output.rowsWritten = record->rowsWritten;
  return restoreStream(jpeg, record->stream) ? Turn::CaughtUp : Turn::Stop;
}

void publishProgress(const DualDecodeArg& arg) {
  const MutexLock lock(arg.job->family.mutex);
  // Not null, because takeTurn stops the loop when there is no record. The row test keeps a slower
  // thread from moving the record back.
  HandOver& record = *handOverOf(*arg.job);
  if (arg.jpeg->imcuRow > record.imcuRow) record = stateOf(*arg.jpeg);
}

}  // namespace

HandOverResult DRUVJ_LookUpOtherThread(JpegInfo* jpeg) {
  const DecInfo* job = jpeg ? jpeg->job : nullptr;
  if (!job || !job->family.parent || !job->parallel.handOverLink) return HandOverResult::None;
  const MutexLock lock(job->family.parent->family.mutex);
  // The record and its mutex are the parent's, because the two decoders work for separate child
  // jobs that have only the parent in common.
  HandOver* record = handOverOf(*job->family.parent);
  if (record && job->parallel.handOverMode == kHandsOver) return handOver(*jpeg, *record);
  if (record && job->parallel.handOverMode == kTakesOver) return takeOver(*jpeg, *record);
  return HandOverResult::None;
}

bool rowWasHandedOver(JpegInfo& jpeg) {
  // Only a row that lies before the record is left out. After TookOver the decoder stands at the
  // right place and decodes the row itself.
  return DRUVJ_LookUpOtherThread(&jpeg) == HandOverResult::OtherIsAhead;
}

void* dualdecode_jpeg(void* arg) {
  const auto* shared = static_cast<const DualDecodeArg*>(arg);
  if (!shared || !shared->jpeg || !shared->job || !shared->claims) return nullptr;
  JpegInfo& jpeg = *shared->jpeg;
  const auto decodeRow = shared->scaled ? DRUVJ_ProcessDataMCU_resize : DRUVJ_ProcessMCU;
  while (!jpeg.output.complete() && !cancelRequested(*shared->job)) {
    const Turn turn = takeTurn(*shared);
    if (turn == Turn::Stop) break;
    if (turn == Turn::CaughtUp) continue;
    uint32_t rows = 0;
    if (endsTheDecode(decodeRow(&jpeg, nullptr, &rows, 1, turn == Turn::Skip))) break;
    // Published after the row, so the record names the place where the next row begins.
    if (turn == Turn::Decode) publishProgress(*shared);
  }
  return nullptr;
}

}  // namespace nalvo::jpeg
