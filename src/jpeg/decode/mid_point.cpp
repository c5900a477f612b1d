// Saving, checking and loading mid-points.
#include "jpeg/decode/mid_point.h"

#include <algorithm>
#include <cstddef>

#include "core/log.h"
#include "jpeg/entropy/row_loops.h"
#include "jpeg/entropy/stream_state.h"

// Callers store these records, so a change of size or of a field's place would make the stored
// ones unreadable.
static_assert(sizeof(MidPoint) == 68);
static_assert(offsetof(MidPoint, sourcePosition) == 8 && offsetof(MidPoint, bytesLeft) == 24 &&
              offsetof(MidPoint, nextRestartNumber) == 30 && offsetof(MidPoint, bitCount) == 32 &&
              offsetof(MidPoint, dcPredictors) == 38 && offsetof(MidPoint, outputRow) == 48);

namespace nalvo::jpeg {
namespace {

// Values of DecMidPoints::recording.
constexpr uint32_t kNotRecording = 0;
constexpr uint32_t kRecording = 1;
constexpr uint32_t kAllRecorded = 2;

MidPoint** nextFreeSlot(DecInfo& job) {
  // A negative index turns into a huge one here and fails the bound check. A slot that is filled
  // already also gives null, so no record is overwritten.
  const std::span slots = midPointSlots(job);
  const auto index = static_cast<size_t>(job.midPoints.index);
  return index < slots.size() && !slots[index] ? &slots[index] : nullptr;
}

// In stored records a full-scale row is one row group short, and the 1/8 pass over a large source
// counts in the scale of its bands. Loading goes by the iMCU row, which suits every scale.
uint32_t storedOutputRow(const JpegInfo& jpeg) {
  const DecInfo& job = *jpeg.job;
  uint32_t row = jpeg.output.scaledRow;
  bool fullScale = jpeg.output.plan.scale.index == Scale::kFull;
  // The scaled row counts in eighths here and is brought to the scale of the bands. Row 10 becomes
  // 10 * 4 = 40 for sample size 2, and 10 * 2 = 20 for sample size 4.
  if (job.parallel.largeSource) {
    fullScale = job.sampleSize != 2 && job.sampleSize != 4;
    row *= fullScale ? 8 : 8 / job.sampleSize;
  }
  // With maxV 2, row 32 is stored as 30. The min keeps row 0 at 0 instead of wrapping around.
  return fullScale ? row - std::min(row, jpeg.frame.maxV) : row;
}

MidPoint describe(const JpegInfo& jpeg) {
  const StreamState stream = captureStream(jpeg);
  // bytesLeft stays 0 from this, since sourcePosition gets the exact offset and streamStateOf
  // subtracts the one from the other.
  MidPoint point = {};
  point.sourceSize = static_cast<uint32_t>(jpeg.job->io->size);
  // JPEG holds its dimensions in 16 bits, so the casts lose nothing.
  point.imageWidth = static_cast<uint16_t>(jpeg.frame.width);
  point.imageHeight = static_cast<uint16_t>(jpeg.frame.height);
  point.sourcePosition = stream.offset;
  point.pendingMarker = stream.coding.pendingMarker;
  point.bitBuffer = stream.bitBuffer;
  point.bitCount = static_cast<int32_t>(stream.bitCount);
  point.restartsToGo = static_cast<int16_t>(stream.coding.restartCountdown);
  point.insufficientData = stream.coding.outOfData;
  point.nextRestartNumber = stream.coding.nextRestart;
  std::copy(stream.coding.dc.begin(), stream.coding.dc.end(), point.dcPredictors);
  point.outputRow = storedOutputRow(jpeg);
  point.imcuRow = point.inputImcuRow = point.controllerImcuRow = jpeg.imcuRow;
  return point;
}

StreamState streamStateOf(const MidPoint& point) {
  StreamState stream;
  // A record may give its position at the end of bytes that were read but not used: position 70000
  // with 1000 bytes left resumes at 69000. belongsTo must have passed first, or the subtraction
  // could wrap.
  stream.offset = point.sourcePosition - point.bytesLeft;
  stream.bitBuffer = point.bitBuffer;
  stream.bitCount = static_cast<uint32_t>(point.bitCount);
  stream.coding.pendingMarker = static_cast<uint8_t>(point.pendingMarker);
  stream.coding.restartCountdown = static_cast<uint16_t>(point.restartsToGo);
  stream.coding.outOfData = point.insufficientData != 0;
  // Restart markers count from 0 to 7 and begin again.
  stream.coding.nextRestart = point.nextRestartNumber % 8;
  std::copy_n(point.dcPredictors, stream.coding.dc.size(), stream.coding.dc.begin());
  return stream;
}

// The last iMCU row that is too early for the next mid-point.
uint32_t rowBeforeNextMidPoint(const JpegInfo& jpeg) {
  const DecMidPoints& points = jpeg.job->midPoints;
  const uint32_t rows = jpeg.frame.imcuRows();
  // At least 2, because the caller has found a free slot and the count is therefore 1 or more.
  const uint32_t parts = static_cast<uint32_t>(points.count) + 1;
  const Scale scale = jpeg.output.plan.scale;
  // With 100 rows and 3 mid-points, parts is 4 and the results are 25, 50 and 75, so the states
  // are saved at rows 26, 51 and 76. Where blocks are picked, each scale step past 1/8 halves the
  // first span: one step gives 12, 37 and 62.
  const uint32_t firstSpan = scale.picksBlocks() ? rows >> (scale.index - Scale::kEighth) : rows;
  return rows / parts * static_cast<uint32_t>(points.index) + firstSpan / parts;
}

}  // namespace

std::span<MidPoint*> midPointSlots(DecInfo& job) {
  // A negative count gives an empty span. The span refers to the job's own array, so writing
  // through it fills the job's slots.
  const int32_t count = std::clamp<int32_t>(job.midPoints.count, 0, NALVO_MAX_MID_POINTS);
  return {job.midPoints.slots, static_cast<size_t>(count)};
}

bool belongsTo(const MidPoint& point, const JpegInfo& jpeg) {
  const Frame& frame = jpeg.frame;
  // The limit on bytesLeft is what keeps the offset in streamStateOf from going below zero. All
  // three row fields must lie in the image, though resumeAt uses just one.
  return point.sourceSize == jpeg.job->io->size && point.imageWidth == frame.width &&
         point.imageHeight == frame.height && point.sourcePosition <= point.sourceSize &&
         point.bytesLeft <= std::min<uint32_t>(point.sourcePosition, kWindowSize) &&
         point.bitCount >= 0 && point.bitCount <= 32 && point.outputRow < frame.height &&
         std::max({point.imcuRow, point.inputImcuRow, point.controllerImcuRow}) < frame.imcuRows();
}

bool resumeAt(JpegInfo& jpeg, const MidPoint& point) {
  // Checked before the decoder is touched, so a record that is refused here leaves it where it
  // was.
  if (jpeg.frame.isProgressive() || jpeg.second || !belongsTo(point, jpeg)) return false;
  startAtImcuRow(jpeg, point.imcuRow);
  return restoreStream(jpeg, streamStateOf(point)) || kJpegLog.fail(false, "LOAD_MID_POINT", 300);
}

// A job whose slots are all filled keeps kAllRecorded, so its caller can tell a full set from a
// recording that was dropped.
void startRecordingMidPoints(DecInfo& job) {
  if (nextFreeSlot(job)) {
    job.midPoints.recording = kRecording;
  } else if (job.midPoints.recording == kRecording) {
    job.midPoints.recording = kNotRecording;
  }
}

bool canRecordMidPoints(const JpegInfo& jpeg) {
  return jpeg.job->midPoints.recording == kRecording && !jpeg.frame.isProgressive() &&
         !jpeg.second && !jpeg.job->region.enabled;
}

void recordMidPointWhenDue(JpegInfo& jpeg) {
  DecInfo& job = *jpeg.job;
  if (!nextFreeSlot(job) || jpeg.imcuRow <= rowBeforeNextMidPoint(jpeg)) return;
  // The index moves on only after a save. If memory ran out, the row after this one is past the
  // mark as well and tries again.
  if (SAVE_MID_POINT(&jpeg)) ++job.midPoints.index;
  if (!nextFreeSlot(job)) job.midPoints.recording = kAllRecorded;
}

int SAVE_MID_POINT(JpegInfo* jpeg) {
  if (!jpeg) return 0;
  auto point = allocateRecord<MidPoint>();
  if (!point) return 0;
  *point = describe(*jpeg);
  MidPoint** slot = nextFreeSlot(*jpeg->job);
  *(slot ? slot : &jpeg->job->midPoints.current) = point.release();
  return 1;
}

int LOAD_MID_POINT(JpegInfo* jpeg) {
  if (!jpeg) return 0;
  // Taken out of the job first, so that the record is freed on every path and cannot be loaded
  // twice.
  const MallocPtr<MidPoint> point(std::exchange(jpeg->job->midPoints.current, nullptr));
  return point && resumeAt(*jpeg, *point);
}

void SetMidPoint() {}

}  // namespace nalvo::jpeg
