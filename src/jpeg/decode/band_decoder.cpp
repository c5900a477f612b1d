// The life of band decoders in a job, and the region map that they may leave behind.
#include "jpeg/decode/band_decoder.h"

#include "jpeg/decode/progressive_scans.h"
#include "jpeg/decode/region_map.h"
#include "jpeg/decode/row_runner.h"
#include "jpeg/entropy/stream_state.h"

namespace nalvo::jpeg {
namespace {

// Visits the job's decoders that have not ended and that record snapshots, all into one map.
template <typename Visit>
void forEachRecorder(DecInfo& job, Visit visit) {
  const auto visitSlot = [&](BandSlot slot) {
    const BandDecoder* band = decoderIn(slot);
    if (band && band->decoder && band->decoder->snapshots.map) visit(band->decoder->snapshots);
  };
  visitSlot(job.jpeg.bandDecoder);
  for (const BandSlot slot : job.jpeg.midPointDecoders) visitSlot(slot);
}

void release(DecInfo& job, BandSlot& slot) {
  const std::unique_ptr<BandDecoder> band(decoderIn(std::exchange(slot, nullptr)));
  if (!band || !band->decoder) return;
  // The others may be recording into this one's map.
  std::unique_ptr<SnapshotMap>& map = band->decoder->snapshots.owned;
  forEachRecorder(job, [&](Snapshots& heir) {
    if (map) heir.owned = std::move(map);
  });
}

int releaseAll(DecInfo* job) {
  for (BandSlot& slot : job->jpeg.midPointDecoders) release(*job, slot);
  release(*job, job->jpeg.bandDecoder);
  return 1;
}

// Rows that no decoder has passed, or passed before the map was asked for, take a second pass.
bool completeSnapshots(BandDecoder& band) {
  JpegInfo& jpeg = *band.decoder;
  jpeg.output.rows.discard();
  if (scanToEnd(jpeg) == RowResult::Error) return false;
  if (snapshotsAreComplete(jpeg)) return true;
  startAtImcuRow(jpeg, 0);
  return restoreStream(jpeg, band.scanStart) && scanToEnd(jpeg) != RowResult::Error;
}

// The map is read-only from here on, so the other decoders stop recording.
bool leaveRegionMap(DecInfo& job, JpegInfoPtr jpeg) {
  forEachRecorder(job, [&](Snapshots& other) {
    if (other.owned) jpeg->snapshots.owned = std::move(other.owned);
    other.map = nullptr;
  });
  keepTables(job, std::move(jpeg));
  return publishRegionMap(job);
}

// A decode counts as done only when it has left the map of a sequential image.
BandResult progressOf(const DecInfo& job) {
  const JpegInfo* kept = keptDecoderOf(job);
  const BandDecoder* band = decoderIn(job.jpeg.bandDecoder);
  if (!band && !kept) return BandResult::NoDecoder;
  if (band && band->decoder) return BandResult::More;
  return hasRegionMap(job) && !kept->frame.isProgressive() ? BandResult::Done : BandResult::More;
}

}  // namespace

BandDecoder::BandDecoder(Decoder opened, Size preparedSize)
    : decoder(std::move(opened)),
      size(preparedSize),
      scanStart(captureStream(*decoder)),
      endRow(decoder->output.plan.area.height()) {}

BandDecoder* install(DecInfo& job, BandSlot& slot, std::unique_ptr<BandDecoder> decoder) {
  release(job, slot);
  slot = decoder.release();
  job.jpeg.releaseBandDecoders = releaseAll;
  return decoderIn(slot);
}

BandResult abandon(DecInfo& job, BandSlot& slot) {
  release(job, slot);
  return cancelRequested(job) ? BandResult::Cancelled : BandResult::Failed;
}

bool beginBand(DecInfo& job, BandDecoder& band, Size size, uint32_t mode, uint32_t bandRows,
               Delivery delivery) {
  if (size != band.size || bandRows == 0 || bandRows % 2 != 0) return false;
  if (band.delivery != Delivery::Undecided && band.delivery != delivery) return false;
  if (!band.decoder) return true;

  JpegInfo& jpeg = *band.decoder;
  if (cancelRequested(job) || !canDeliver(jpeg)) return false;
  // A caller may take "call again" from the preparation for "ready".
  if (!band.scansFound && prepareScans(jpeg) != ScanSearch::Done) return false;
  band.scansFound = true;
  band.delivery = delivery;
  if ((mode & NALVO_BAND_KEEP_REGION_MAP) && !recordRegionMap(job, band)) return false;
  if (delivery == Delivery::WholeImage || band.queue.attached() || jpeg.output.plan.area.empty()) {
    return true;
  }

  const OutputPlan& plan = jpeg.output.plan;
  const bool hasPlainRows =
      isYuv420(plan.colorType) || (!isPlanar(plan.colorType) && plan.colorType != ColorType::Yuyv);
  return hasPlainRows && plan.rotation == Rotation::None && band.queue.attach(jpeg);
}

bool recordRegionMap(DecInfo& job, BandDecoder& band) {
  if (!band.decoder || job.jpeg.keptDecoder) return true;
  JpegInfo& jpeg = *band.decoder;
  if (jpeg.frame.isProgressive() || needsSecondDecoder(jpeg) || jpeg.snapshots.exist()) return true;
  forEachRecorder(job, [&](const Snapshots& other) { jpeg.snapshots.map = other.map; });
  return _createEntropyState(&jpeg) != nullptr;
}

BandResult finishImage(DecInfo& job, BandSlot& slot, bool stay) {
  BandDecoder& band = *decoderIn(slot);
  if (!band.decoder) return BandResult::Done;
  if (band.decoder->snapshots.exist()) {
    if (!completeSnapshots(band)) return abandon(job, slot);
    // Damage in the last rows spoils no band, but it does leave holes in the map.
    if (snapshotsAreComplete(*band.decoder)) {
      return leaveRegionMap(job, std::move(band.decoder.jpeg)) ? BandResult::Done
                                                               : abandon(job, slot);
    }
  }
  if (!stay) release(job, slot);
  return BandResult::Done;
}

}  // namespace nalvo::jpeg

using namespace nalvo::jpeg;

uint32_t NALVODRUV_GetCurOutputRow(DecInfo* job) {
  const BandDecoder* band = job ? decoderIn(job->jpeg.bandDecoder) : nullptr;
  return band ? band->nextRow : 0;
}

int32_t NALVODRUV_GetJPEGMidPoint(DecInfo* job, int32_t divisor, int32_t index) {
  if (!job || index < 0 || index > NALVO_MAX_MID_POINTS) return 0;
  const BandDecoder* resumed = decoderIn(job->jpeg.midPointDecoders[std::max(index, 1) - 1]);
  if (!resumed) return 0;
  if (BandDecoder* band = decoderIn(job->jpeg.bandDecoder)) recordRegionMap(*job, *band);
  return divisor == 0 ? 0 : static_cast<int32_t>(resumed->sourceRow) / divisor;
}

int NALVODRUV_AbortJPEGIter(DecInfo* job) {
  if (!job) return NALVO_BAND_NO_DECODER;
  const BandResult result = progressOf(*job);
  releaseAll(job);
  DRUVJ_DestroyJpegInfo(job);
  if (result != BandResult::NoDecoder) {
    NALVODRUV_OsFree(std::exchange(job->jpeg.regionMap, nullptr));
  }
  return static_cast<int>(result);
}
