// The central driver: it builds a decoder, picks the road that its rows take, and runs it.
#include "jpeg/decode/decode_image.h"

#include "core/log.h"
#include "jpeg/decode/decoder.h"
#include "jpeg/decode/hand_over.h"
#include "jpeg/decode/mid_point.h"
#include "jpeg/decode/mid_point_bands.h"
#include "jpeg/decode/progressive_scans.h"
#include "jpeg/decode/row_runner.h"
#include "jpeg/decode/scan_and_merge.h"

namespace nalvo::jpeg {
namespace {

// A job that has a kept decoder and still asks to keep state goes through DRUVJ_GetJpegRegionInfo,
// and a result without snapshots counts as a failure. Other jobs are set up by DRUVJ_Initialize.
// Null means failure on both roads, but only the second sets an error code here.
JpegInfoPtr buildDecoder(DecInfo& job, StreamReader& reader, OutputTarget& target) {
  if (job.jpeg.keptDecoder && hasOption(job, NALVO_OPTION_KEEP_STATE)) {
    JpegInfoPtr jpeg(DRUVJ_GetJpegRegionInfo(&job, &reader, &target));
    return jpeg && jpeg->snapshots.exist() ? std::move(jpeg) : nullptr;
  }
  JpegInfoPtr jpeg(DRUVJ_Initialize(&job, &reader, &target));
  if (!jpeg) {
    setError(ErrorCode::Initialization);
    kJpegLog.site("DRUVJ_DecodeImage", 5647);
  }
  return jpeg;
}

// Connects the decoder to whatever strategy its job is part of.
bool joinStrategy(JpegInfo& jpeg) {
  DecInfo& job = *jpeg.job;
  if (job.parallel.handOverLink) jpeg.hooks.rowWasHandedOver = rowWasHandedOver;
  // Processing is 0 for a plain decode and for the first band of a mid-point decode, which starts
  // at the top of the image and needs no saved state.
  if (!job.midPoints.processing) {
    if (canRecordMidPoints(jpeg)) jpeg.hooks.atImcuRowStart = recordMidPointWhenDue;
    return true;
  }
  // A current mid-point marks a band that starts inside the image, so the decoder jumps there
  // before any row is read. Processing without one marks the leading pass, whose row hook queues
  // the bands.
  if (job.midPoints.current) {
    job.midPoints.processing = 0;
    return LOAD_MID_POINT(&jpeg);
  }
  jpeg.hooks.atImcuRowStart = queueDueBands;
  return true;
}

RowResult runSequential(DecInfo& job, OutputTarget& target, JpegInfo& jpeg) {
  constexpr uint32_t kSmallestMergedScale = 5;  // 1/32
  const Scale scale = jpeg.output.plan.scale;
  const uint32_t rowLimit = jpeg.frame.height;
  if (scale.index == Scale::kFull) {
    return DRUVJ_Decode_Dualcore_1to1(&job, &target, &jpeg, rowLimit);
  }

  // All of these must hold. Restart intervals, snapshots, a 3/8 scale or a scale outside 1/8 to
  // 1/32 send the job on to the Nto1 road below.
  if (job.parallel.active && !jpeg.startsFromSnapshots() && jpeg.restartInterval == 0 &&
      scale.index >= Scale::kEighth && scale.index <= kSmallestMergedScale &&
      !scale.isThreeEighths()) {
    return DRUVJ_Decode_Dualcore_8to1_NoWait(&job, &target, &jpeg, rowLimit, scale.index);
  }
  // This job was to have a region map, and its one attempt failed.
  if (jpeg.keepState && !jpeg.startsFromSnapshots()) return RowResult::Error;
  return DRUVJ_Decode_Dualcore_Nto1(&job, &target, &jpeg, rowLimit, scale.index);
}

bool runDecoder(DecInfo& job, OutputTarget& target, JpegInfo& jpeg, Size wanted) {
  if (!canDeliver(jpeg) || !attachSecondDecoder(jpeg, wanted)) return false;
  // An empty region succeeds with nothing written. Leaving here also keeps it from preparing scans
  // or loading a mid-point.
  if (jpeg.output.plan.area.empty()) return true;
  if (prepareScans(jpeg) != ScanSearch::Done || !joinStrategy(jpeg)) return false;
  const RowResult result = jpeg.frame.isProgressive() ? runRows(jpeg, rowLoopFor(jpeg))
                                                      : runSequential(job, target, jpeg);
  return result != RowResult::Error;
}

}  // namespace

Status DRUVJ_DecodeImage(DecInfo* job, StreamReader* reader, OutputTarget* target) {
  if (!job || !reader || !target) return Status::Error;
  // Read before the setup, which gets the target as mutable, so that a second decoder is opened
  // for the size that the caller gave.
  const Size wanted = {target->width, target->height};
  JpegInfoPtr jpeg = buildDecoder(*job, *reader, *target);
  if (!jpeg) return Status::Error;

  const bool decoded = runDecoder(*job, *target, *jpeg, wanted);
  // Must follow the run, because keepTables strips the state that the rows need. If the job has a
  // kept decoder already, this one is destroyed on return.
  if (hasOption(*job, NALVO_OPTION_KEEP_STATE) && !job->jpeg.keptDecoder) {
    keepTables(*job, std::move(jpeg));
  }
  return decoded ? Status::Ok : Status::Error;
}

int DRUVJ_DecodeFrame(DecInfo* job, StreamReader* reader, void* buffer, uint32_t width,
                      uint32_t height) {
  // The target lives only for this call. A decoder that keepTables leaves in the job has had its
  // output state reset by the time this returns.
  OutputTarget target = makeTarget(buffer, {width, height});
  if (DRUVJ_DecodeImage(job, reader, &target) == Status::Ok) return 1;
  return kJpegLog.fail(0, "DRUVJ_DecodeFrame", 5267);
}

}  // namespace nalvo::jpeg
