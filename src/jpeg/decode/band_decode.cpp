// The band calls: into a whole image, into a band buffer, and into one with context rows.
#include <algorithm>
#include <cstring>

#include "jpeg/decode/band_decoder.h"
#include "jpeg/decode/row_runner.h"

namespace nalvo::jpeg {
namespace {

// Serves one band of rows per call from a decoder that stays in the job between calls. The
// exported functions pack their arguments into this struct and choose a slot and a delivery, and
// decodeBand does the rest: it checks the call, delivers the rows and moves the band's nextRow on.
// Once nextRow reaches endRow the image is finished, otherwise the caller is told that there is
// more. A call that is refused or fails after its decoder was found abandons that decoder, so the
// image cannot be continued.
struct BandCall {
  uint8_t* buffer;
  Size size;
  uint32_t mode;
  uint32_t rows;
};

// A Java bitmap may be locked at another address each time.
void followBuffer(BandDecoder& band, uint8_t* buffer) {
  OutputState& output = band.decoder->output;
  const uintptr_t previous = std::exchange(band.lastBuffer, reinterpret_cast<uintptr_t>(buffer));
  // Zero marks the first call. Later each cursor keeps its offset: one at 0x5000 in a buffer at
  // 0x4000 moves to 0xA000 when the buffer is now at 0x9000. The old address is kept as an integer
  // because it may no longer be valid.
  if (previous == 0) return output.aimAt(buffer);
  for (uint8_t** cursor : {&output.cursors.pixel, &output.cursors.cb, &output.cursors.cr}) {
    *cursor = buffer + (reinterpret_cast<uintptr_t>(*cursor) - previous);
  }
}

bool decodeIntoImage(BandDecoder& band, const BandCall& call) {
  JpegInfo& jpeg = *band.decoder;
  followBuffer(band, call.buffer);
  // The loop stops once the rows written since the last call reach call.rows. A step may write
  // more than one row, so nextRow is taken from the decoder's own count and not from the request.
  const RowResult result = runRowsWhile(
      jpeg, rowLoopFor(jpeg), [&] { return jpeg.output.rowsWritten - band.nextRow < call.rows; });
  const bool ended = result == RowResult::End || jpeg.output.complete();
  band.nextRow = ended ? band.endRow : jpeg.output.rowsWritten;
  return result != RowResult::Error;
}

// Lays the planes out one after the other, with room for `rows` rows of `width` pixels.
BandPlanes planesIn(uint8_t* buffer, const OutputState& output, uint32_t width, uint32_t rows) {
  BandPlanes band = outputPlanesOf(output);
  const size_t chromaBytesPerPair = band.count == 2 ? 2 : 1;
  band.planes[0].rows = buffer;
  band.planes[0].stride = size_t{width} * static_cast<size_t>(output.addressing.pixelStep);
  for (size_t i = 1; i < band.count; ++i) {
    // With three planes, a width of 101, 50 rows and a pixelStep of 1, the second plane starts at
    // 101 * 50 = 5050 and the third at 5050 + 51 * 25 = 6325.
    band.planes[i].rows = i == 1 ? band.planes[0].row(rows) : band.planes[1].row(ceilDiv(rows, 2));
    band.planes[i].stride = ceilDiv(width, 2) * chromaBytesPerPair;
  }
  return band;
}

// Copies rows `top` to `top + count` of the output. The decoder's first and last rows stand in for
// those beyond them.
bool copyRows(BandDecoder& band, const BandPlanes& planes, int64_t top, uint32_t count) {
  for (uint32_t index = 0; index < count; ++index) {
    // `top` may be negative: from -2, with firstRow 0, the first three rows copied are all row 0.
    // The range is not empty, because decodeBand has already dealt with nextRow == endRow.
    const int64_t outputRow = std::clamp<int64_t>(top + index, band.firstRow, band.endRow - 1);
    const auto row = static_cast<uint32_t>(outputRow - band.firstRow);
    if (!band.queue.decodeThrough(*band.decoder, row)) return false;
    band.queue.copy(row, planes, index);
  }
  return true;
}

bool decodeIntoBand(BandDecoder& band, const BandCall& call) {
  const OutputState& output = band.decoder->output;
  const uint32_t width =
      band.decoder->job->region.enabled ? band.decoder->job->region.width : output.plan.plane.width;
  // The chroma starts where it would in a buffer for the whole image.
  const BandPlanes planes = planesIn(call.buffer, output, width, call.size.height);
  const uint32_t count = std::min(call.rows, band.endRow - band.nextRow);
  band.nextRow += count;
  return width <= call.size.width && copyRows(band, planes, band.nextRow - count, count);
}

void clearRows(const BandPlanes& planes, uint32_t first, uint32_t end) {
  constexpr int kNeutralChroma = 128;
  std::memset(planes.planes[0].row(first), 0, (end - first) * planes.planes[0].stride);
  for (size_t i = 1; i < planes.count; ++i) {
    const BandPlanes::Plane& chroma = planes.planes[i];
    // Rounding the start up spares a chroma row that the last odd row still uses. From 9 to 20
    // this clears chroma rows 5 to 9, which is 11 / 2 = 5 rows.
    std::memset(chroma.row(ceilDiv(first, 2)), kNeutralChroma, (end - first) / 2 * chroma.stride);
  }
}

bool decodeWithContext(BandDecoder& band, const BandCall& call) {
  const OutputState& output = band.decoder->output;
  if (output.plan.colorType == ColorType::Gray || call.rows > kMaxImageSide * 2) return false;
  // Two rows of YUV 4:2:0 share one chroma row, so its margin has to be a whole pair.
  const uint32_t margin = isYuv420(output.plan.colorType) ? 2 : 1;
  const uint32_t bufferRows = call.rows + 2 * margin;
  const BandPlanes planes = planesIn(call.buffer, output, call.size.width, bufferRows);

  // A mid-point decoder joins the grid of bands that begins at the top of the image.
  const uint32_t top =
      band.nextRow == band.firstRow ? roundUp(band.firstRow, call.rows) : band.nextRow;
  // With 32 rows a call, a decoder whose first row is 100 starts at 128. If that lies beyond
  // endRow the count is 0, nothing is copied and the whole buffer is cleared.
  const uint32_t count = std::min(call.rows, band.endRow - std::min(top, band.endRow));
  band.nextRow = std::min(top + count, band.endRow);
  const uint32_t filled = count == 0 ? 0 : count + 2 * margin;
  // The cast comes before the subtraction, so that at the top of the image the margin gives a
  // negative row instead of wrapping.
  if (!copyRows(band, planes, int64_t{top} - margin, filled)) return false;
  if (filled < bufferRows) clearRows(planes, filled, bufferRows);
  return true;
}

bool deliverRows(BandDecoder& band, const BandCall& call) {
  if (band.delivery == Delivery::WholeImage) return decodeIntoImage(band, call);
  if (band.delivery == Delivery::Bands) return decodeIntoBand(band, call);
  return decodeWithContext(band, call);
}

// Callers count on one more, empty, call after an image that is exactly one band high when its rows
// come in pairs.
bool endsWithAnEmptyCall(const BandDecoder& band, const BandCall& call) {
  const OutputState& output = band.decoder->output;
  return band.delivery == Delivery::BandsWithContext && band.nextRow == 0 &&
         band.endRow == call.rows && output.converter.rowsPerStep == 2 &&
         !isYuv420(output.plan.colorType);
}

BandResult decodeBand(DecInfo& job, BandSlot& slot, const BandCall& call, Delivery delivery,
                      bool stay = false) {
  BandDecoder* band = decoderIn(slot);
  if (!band) return BandResult::Failed;
  const bool modeFits =
      delivery == Delivery::WholeImage || (call.mode & NALVO_BAND_AT_BUFFER_START);
  if (!call.buffer || !modeFits ||
      !beginBand(job, *band, call.size, call.mode, call.rows, delivery)) {
    return abandon(job, slot);
  }
  // This must come before the delivery: a band that has handed its decoder over to the region map
  // stays in the slot without one, and deliverRows would dereference it.
  if (band->nextRow == band->endRow) return finishImage(job, slot, stay);

  // Asked before the delivery, which moves the nextRow that it tests.
  const bool oneMoreCall = endsWithAnEmptyCall(*band, call);
  if (!deliverRows(*band, call)) return abandon(job, slot);
  return band->nextRow < band->endRow || oneMoreCall ? BandResult::More
                                                     : finishImage(job, slot, stay);
}

BandResult decodeBandOf(DecInfo& job, int32_t index, const BandCall& call) {
  const int32_t midPoints = job.midPoints.count;
  if (midPoints > 0 &&
      (index < 1 || index - 1 > std::min<int32_t>(midPoints, NALVO_MAX_MID_POINTS))) {
    return BandResult::Failed;
  }
  // Index 1 is the job's main decoder and the mid-points follow it: with three of them, index 4 is
  // midPointDecoders[2]. Without mid-points the main decoder serves any index.
  BandSlot& slot =
      midPoints > 0 && index > 1 ? job.jpeg.midPointDecoders[index - 2] : job.jpeg.bandDecoder;
  // Stored before decoding, which may release the decoder. At scale index 2 the sample size is 4,
  // and source row 256 becomes start row 64.
  if (const BandDecoder* band = decoderIn(slot); band && band->decoder) {
    const uint32_t scaleIndex = band->decoder->output.plan.scale.index;
    job.sampleSize = 1 << scaleIndex;
    job.midPoints.startRow = band->sourceRow >> scaleIndex;
  }
  // A mid-point decoder stays in its slot after its last band, since NALVODRUV_GetJPEGMidPoint
  // reads the source row from it.
  return decodeBand(job, slot, call, Delivery::BandsWithContext, index != 1);
}

}  // namespace
}  // namespace nalvo::jpeg

using namespace nalvo::jpeg;

int NALVODRUV_DecodeJPEGIter(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                             uint32_t mode, uint32_t bandRows) {
  if (!job) return NALVO_BAND_FAILED;
  const BandCall call = {static_cast<uint8_t*>(buffer), {width, height}, mode, bandRows};
  const Delivery delivery =
      mode & NALVO_BAND_AT_BUFFER_START ? Delivery::Bands : Delivery::WholeImage;
  return static_cast<int>(decodeBand(*job, job->jpeg.bandDecoder, call, delivery));
}

int NALVODRUV_DecodeJPEGIter4BDX(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                                 uint32_t mode, uint32_t bandRows) {
  if (!job) return NALVO_BAND_FAILED;
  const BandCall call = {static_cast<uint8_t*>(buffer), {width, height}, mode, bandRows};
  return static_cast<int>(
      decodeBand(*job, job->jpeg.bandDecoder, call, Delivery::BandsWithContext));
}

int NALVODRUV_DecodeJPEGMidpIter4BDX(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                                     uint32_t mode, int32_t index, uint32_t bandRows) {
  if (!job) return NALVO_BAND_FAILED;
  const BandCall call = {static_cast<uint8_t*>(buffer), {width, height}, mode, bandRows};
  return static_cast<int>(decodeBandOf(*job, index, call));
}
