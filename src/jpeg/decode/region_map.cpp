// Building the region map.
#include "jpeg/decode/region_map.h"

#include "core/log.h"
#include "jpeg/decode/decoder.h"
#include "jpeg/decode/progressive_scans.h"
#include "jpeg/decode/row_runner.h"
#include "nalvo/jpeg_decode.h"

namespace nalvo::jpeg {
namespace {

bool scanFailure(int site) { return kJpegLog.fail(false, "DRUVJ_ScanImage", site); }

// The failure is logged first, as the argument, and the error code is set after it.
bool scanFailure(ErrorCode code, int site) { return failWith(code, scanFailure(site)); }

bool scanProgressive(JpegInfo& jpeg) {
  switch (prepareScans(jpeg)) {
    case ScanSearch::Done:
      return scanToEnd(jpeg) != RowResult::Error || scanFailure(ErrorCode::Initialization, 1956);
    case ScanSearch::NoMemory:
      // No code is set here, because prepareScans() has already set OutOfMemory.
      return scanFailure(1654);
    case ScanSearch::SetupFailed:
      return scanFailure(ErrorCode::Initialization, 1855);
    case ScanSearch::MissingTables:
      return scanFailure(1881);
    default:
      // A scanCount of 0 means that the very first scan was refused. A shift of 14 there is logged
      // as 1769, but in a later scan as 1826, like any other bad parameter or marker.
      const bool badFirstShift =
          jpeg.progressive.scanCount == 0 && jpeg.scan.bitLow > kLargestPointTransform;
      return scanFailure(badFirstShift ? 1769 : 1826);
  }
}

bool scanSequential(JpegInfo& jpeg) {
  if (!_createEntropyState(&jpeg)) return failWith(ErrorCode::OutOfMemory, false);
  if (scanToEnd(jpeg) != RowResult::Error && snapshotsAreComplete(jpeg)) return true;
  // A cancel also gives false, but is neither logged nor reported as an initialization error.
  return !cancelRequested(*jpeg.job) && scanFailure(ErrorCode::Initialization, 2044);
}

bool allocateMapFlag(DecInfo& job) {
  if (!job.jpeg.regionMap) job.jpeg.regionMap = allocateRecord<uint32_t>().release();
  return job.jpeg.regionMap || failWith(ErrorCode::OutOfMemory, false);
}

// The map serves every later request, so the pass must see the whole image at full scale whatever
// the job asks for at present.
bool scanWholeImage(DecInfo& job) {
  const DecRegion region = std::exchange(job.region, {});
  const int32_t sampleSize = std::exchange(job.sampleSize, 0);
  const int32_t mode = std::exchange(job.mode, 0);
  // The options are copied, not cleared, since only the rotation and fit bits have to go; the
  // others still apply to the pass.
  const uint32_t options = job.options;
  job.options &= ~(NALVO_OPTION_ROTATE_MASK | NALVO_OPTION_FIT_MASK);
  const bool scanned = DRUVJ_ScanJPEG4Region(&job, nullptr, 0, 0);
  // The caller's settings come back whether or not the pass succeeded, so nothing may return
  // between the exchanges and here.
  job.region = region;
  job.sampleSize = sampleSize;
  job.mode = mode;
  job.options = options;
  return scanned;
}

}  // namespace

bool buildRegionMap(DecInfo& job) {
  // The flag is allocated before the pass and stays after a failure, which is what stops a second
  // attempt. Only publishRegionMap() sets it to 1.
  return !job.jpeg.regionMap && allocateMapFlag(job) && scanWholeImage(job) &&
         publishRegionMap(job);
}

bool publishRegionMap(DecInfo& job) {
  if (!allocateMapFlag(job)) return false;
  *job.jpeg.regionMap = 1;
  // The kept decoder must exist by now. In buildRegionMap() it does, because a successful pass has
  // stored it through keepTables().
  JpegInfo& kept = *keptDecoderOf(job);
  kept.keepState = false;
  kept.regionMode = RegionMode::SharedMap;
  return true;
}

Status DRUVJ_ScanImage(DecInfo* job, StreamReader* reader, OutputTarget* target) {
  if (!job || !reader || !target) return Status::Error;
  // The pointer owns the decoder, so each early return below frees it. Only keepTables() lets it
  // outlive this call.
  JpegInfoPtr jpeg(DRUVJ_Initialize(job, reader, target));
  if (!jpeg) {
    scanFailure(ErrorCode::Initialization, 837);
    return Status::Error;
  }
  const Frame& frame = jpeg->frame;
  // Such sampling, in either direction, is refused before any row is scanned.
  if (frame.maxH == kMaxSamplingFactor || frame.maxV == kMaxSamplingFactor) return Status::Error;

  const bool scanned = frame.isProgressive() ? scanProgressive(*jpeg) : scanSequential(*jpeg);
  // After a cancel the decoder stays, without becoming a map, so that every later decode fails.
  if (scanned || cancelRequested(*job)) keepTables(*job, std::move(jpeg));
  // A cancelled pass still gives an error, so buildRegionMap() stops before it publishes the
  // decoder just kept.
  return scanned ? Status::Ok : Status::Error;
}

int DRUVJ_ScanJPEG4Region(DecInfo* job, void* buffer, uint32_t width, uint32_t height) {
  constexpr const char* kName = "DRUVJ_ScanJPEG4Region";
  clearError();
  if (!job || !job->io) return 0;
  const auto reader = openReader(*job, {kName, 3721, 3729});
  if (!reader) return 0;
  OutputTarget target = makeTarget(buffer, {width, height});
  return DRUVJ_ScanImage(job, reader.get(), &target) == Status::Ok ? 1
                                                                   : kJpegLog.fail(0, kName, 3747);
}

int DRUVJ_CreateRegionMap(DecInfo* job, void* /*buffer*/) {
  clearError();
  return job && buildRegionMap(*job);
}

uint32_t DRUVJ_GetMcuHeight(const DecInfo* job) {
  // Any kept decoder will do, even one that a cancel kept from becoming a map.
  const JpegInfo* kept = job ? keptDecoderOf(*job) : nullptr;
  return kept ? kept->frame.mcuHeight() : UINT32_MAX;
}

}  // namespace nalvo::jpeg

int NALVODRUV_ScanHuffmanInfo(DecInfo* job) {
  using namespace nalvo;
  clearError();
  // The source and the option are tested first, so that a call without them does not use up the
  // job's one attempt.
  return job && job->io && hasOption(*job, NALVO_OPTION_KEEP_STATE) && jpeg::buildRegionMap(*job);
}
