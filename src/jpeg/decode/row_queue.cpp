// The rows that a band decoder holds between its output stage and the caller's buffer.
#include "jpeg/decode/row_queue.h"

#include <cstring>

#include "jpeg/decode/row_runner.h"

namespace nalvo::jpeg {
namespace {

// Enough that moving the kept rows to the front is rare, and few enough to stay in the cache.
constexpr uint32_t kWorkingRows = 24;

// Chroma planes have one row for every two.
constexpr uint32_t planeRows(size_t plane, uint32_t rows) { return plane == 0 ? rows : rows / 2; }

}  // namespace

BandPlanes outputPlanesOf(const OutputState& output) {
  const ColorType type = output.plan.colorType;
  const size_t width = output.plan.area.width();
  BandPlanes result;
  result.planes[0] = {nullptr, static_cast<size_t>(output.addressing.rowStride),
                      width * static_cast<size_t>(output.addressing.pixelStep)};
  if (isYuv420(type)) {
    const bool interleaved = type != ColorType::I420;
    result.count = interleaved ? 2 : 3;
    // For a width of 101, I420 has 51 bytes in a row of each chroma plane, and the interleaved
    // types have 102 in their single one.
    result.planes[1] =
        result.planes[2] = {nullptr, static_cast<size_t>(output.addressing.chromaStride),
                            ceilDiv(width, 2) * (interleaved ? 2 : 1)};
  }
  return result;
}

bool RowQueue::attach(JpegInfo& jpeg) {
  OutputState& output = jpeg.output;
  // Equal heights give 1 * 2 + 2 = 4 rows and a capacity of 28; a placed height twice the crop's
  // gives 6 and 30. Both figures are always even, so that half the capacity is a whole number of
  // chroma rows.
  mostRowsPerStep_ = ceilDiv(output.plan.placed.height, output.plan.crop.height()) * 2 + 2;
  capacity_ = kWorkingRows + mostRowsPerStep_;
  held_ = outputPlanesOf(output);

  std::array<CheckedSize, 4> starts = {0, 0, 0, 0};
  for (size_t i = 0; i < held_.count; ++i) {
    // Each plane starts where the one before it ends, and the last sum is the size of the block.
    starts[i + 1] = starts[i] + CheckedSize(held_.planes[i].stride) * planeRows(i, capacity_);
  }
  if (!storage_.allocateZeroed(starts[held_.count])) return failWith(ErrorCode::OutOfMemory, false);
  for (size_t i = 0; i < held_.count; ++i) {
    held_.planes[i].rows = storage_.data() + starts[i].as().value_or(0);
  }
  // Planes that the colour type lacks have null rows, and so null cursors.
  output.cursors = {held_.planes[0].rows, held_.planes[1].rows, held_.planes[2].rows};
  return true;
}

bool RowQueue::decodeThrough(JpegInfo& jpeg, uint32_t row) {
  OutputState& output = jpeg.output;
  if (output.rowsWritten > row) return true;
  const RowResult result = runRowsWhile(jpeg, rowLoopFor(jpeg), [&] {
    // Room is made before every step, because a step may write up to `mostRowsPerStep_` rows at
    // the cursors.
    if (output.rowsWritten > row) return false;
    makeRoom(output);
    return true;
  });
  // Compressed data that ends before the row is reached also gives false.
  return result != RowResult::Error && output.rowsWritten > row;
}

void RowQueue::makeRoom(OutputState& output) {
  const uint32_t held = output.rowsWritten - firstRow_;
  if (held + mostRowsPerStep_ <= capacity_) return;
  // Getting here takes more than 24 held rows, so the subtraction cannot wrap. With a capacity of
  // 28 and 4 rows a step, 25 held rows drop (25 - 4) & ~1 = 20 and keep 5. The even count keeps
  // `firstRow_` even and chroma rows whole.
  const uint32_t dropped = (held - kLookBack - 1) & ~1U;
  uint8_t** cursors[] = {&output.cursors.pixel, &output.cursors.cb, &output.cursors.cr};
  for (size_t i = 0; i < held_.count; ++i) {
    const BandPlanes::Plane& plane = held_.planes[i];
    const uint8_t* kept = plane.row(planeRows(i, dropped));
    // The length runs up to the cursor, which then moves back by the same distance, so the decoder
    // continues right behind the kept rows.
    std::memmove(plane.rows, kept, *cursors[i] - kept);
    *cursors[i] -= kept - plane.rows;
  }
  firstRow_ += dropped;
}

// The row must still be held: not before `firstRow_`, and already written. With `firstRow_` 40,
// row 50 and index 6, luma row 10 goes to row 6 and chroma row 5 to row 3.
void RowQueue::copy(uint32_t row, const BandPlanes& band, uint32_t index) const {
  const size_t planes = index % 2 == 0 ? held_.count : 1;
  for (size_t i = 0; i < planes; ++i) {
    std::memcpy(band.planes[i].row(planeRows(i, index)),
                held_.planes[i].row(planeRows(i, row - firstRow_)), held_.planes[i].rowBytes);
  }
}

}  // namespace nalvo::jpeg
