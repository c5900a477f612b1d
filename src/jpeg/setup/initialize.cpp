// Builds decoders: from a header that is parsed or shared, and from the job's request.
#include "jpeg/setup/initialize.h"

#include <numeric>

#include "core/log.h"
#include "jpeg/entropy/scan_info.h"
#include "jpeg/reconstruct/converters.h"
#include "jpeg/reconstruct/row_sink.h"
#include "jpeg/setup/markers.h"
#include "jpeg/setup/plan_output.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {
namespace {

// The log lines of the two forms of the second half.
struct PostSites {
  const char* function;
  int noSize, notStarted, noMemory;
};

constexpr PostSites kPlainSites{"DRUVJ_PostInitialize", 13861, 13867, 14239};
constexpr PostSites kRegionSites{"DRUVJ_RegionPostInitialize", 14755, 14761, 14952};

JpegInfoPtr makeDecoder(DecInfo& job, StreamReader* reader, const char* function, int site) {
  JpegInfoPtr jpeg = tryMake<JpegInfo>();
  if (!jpeg) {
    setError(ErrorCode::OutOfMemory);
    return kJpegLog.fail(nullptr, function, site);
  }
  jpeg->job = &job;
  jpeg->reader = reader;
  jpeg->checkFn = job.checkFn;
  jpeg->keepState = hasOption(job, NALVO_OPTION_KEEP_STATE);
  return jpeg;
}

OutputRequest requestOf(const DecInfo& job, const OutputTarget& target, const JpegInfo& jpeg) {
  return {.colorType = colorTypeOf(job),
          .target = {target.width, target.height},
          .sampleSize = static_cast<uint32_t>(std::max(job.sampleSize, 0)),
          .fit = fitOf(job),
          .rotation = rotationOf(job),
          .mode = modeOf(job),
          .thumbnail = {job.imageWidth, job.imageHeight},
          .region = job.region,
          .placeBand = job.region.enabled && job.parallel.placeBand,
          .fromRegionMap = jpeg.startsFromSnapshots(),
          .bandByBand = hasOption(job, NALVO_OPTION_BANDS),
          .largeSource = job.parallel.largeSource != 0};
}

// A progressive image has its tables tested scan by scan, unless a 1/8 decode is about to read
// AC terms from the first.
bool hasTablesToStart(const JpegInfo& jpeg) {
  const bool readsAtOnce =
      !jpeg.frame.isProgressive() ||
      (jpeg.output.plan.scale.index == Scale::kEighth && jpeg.scan.spectralEnd != 0);
  return !readsAtOnce || scanHasAllTables(jpeg);
}

bool planAndStart(DecInfo& job, OutputTarget& target, JpegInfo& jpeg, const PostSites& sites) {
  const Frame& frame = jpeg.frame;
  if (frame.width == 0 || frame.height == 0) {
    return kJpegLog.fail(false, sites.function, sites.noSize);
  }
  if (frame.isProgressive()) job.midPoints.recording = 0;

  OutputState& output = jpeg.output;
  const OutputRequest request = requestOf(job, target, jpeg);
  output.plan = planOutput(request, frame);
  const std::optional<Addressing> addressing = planAddressing(request, output.plan);
  if (!addressing || DRUVJ_StartDecompression(&jpeg) != Status::Ok) {
    return kJpegLog.fail(false, sites.function, sites.notStarted);
  }
  if (!hasTablesToStart(jpeg)) return false;
  // The caller of a band decode looks at the buffer between any two rows.
  if (!prepareResampler(output) || !prepareRotation(output, !request.bandByBand)) {
    return kJpegLog.fail(false, sites.function, sites.noMemory);
  }
  output.addressing = *addressing;
  output.aimAt(target.buffer);

  target.imageWidth = job.imageWidth = frame.width;
  target.imageHeight = job.imageHeight = frame.height;
  job.outputWidth = output.plan.output.width;
  job.outputHeight = output.plan.output.height;
  return true;
}

// Snapshots fall on restart boundaries where that keeps them at most 16 MCUs apart.
uint32_t snapshotIntervalOf(const JpegInfo& jpeg) {
  constexpr uint32_t kWidest = 16;
  const uint32_t restart = jpeg.restartInterval;
  if (restart == 0 || restart == jpeg.scan.mcusPerRow) return kWidest;
  return restart < kWidest ? restart : std::gcd(restart, kWidest);
}

// A progressive region parses its own header, which leaves the reader where the scans begin.
JpegInfo* initializeOverMap(DecInfo& job, StreamReader* reader, OutputTarget& target,
                            const JpegInfo& kept) {
  JpegInfoPtr jpeg(DRUVJ_PreInitialize(&job, reader));
  if (!jpeg) return nullptr;
  jpeg->regionMode = RegionMode::SharedMap;
  jpeg->snapshots.interval = kept.snapshots.interval;
  jpeg->snapshots.map = kept.snapshots.map;
  return planAndStart(job, target, *jpeg, kPlainSites) ? jpeg.release() : nullptr;
}

}  // namespace

JpegInfo* DRUVJ_PreInitialize(DecInfo* job, StreamReader* reader) {
  JpegInfoPtr jpeg = makeDecoder(*job, reader, "DRUVJ_PreInitialize", 13137);
  if (!jpeg) return nullptr;
  // Begun before the header is searched for, so that a cancel that comes during the search stops
  // it. Inside a call that began earlier it drops nothing.
  const JobCall call(*job);
  if (DRUVJ_ParseHeader(jpeg.get()) != Status::Ok) {
    return kJpegLog.fail(nullptr, "DRUVJ_PreInitialize", 13192);
  }
  return jpeg.release();
}

JpegInfo* DRUVJ_PostInitialize(DecInfo* job, OutputTarget* target, JpegInfo* jpeg) {
  return planAndStart(*job, *target, *jpeg, kPlainSites) ? jpeg : nullptr;
}

JpegInfo* DRUVJ_Initialize(DecInfo* job, StreamReader* reader, OutputTarget* target) {
  job->outputWidth = target->width;
  JpegInfoPtr jpeg(DRUVJ_PreInitialize(job, reader));
  if (!jpeg || DRUVJ_PostInitialize(job, target, jpeg.get()) == nullptr) return nullptr;
  jpeg->snapshots.interval = snapshotIntervalOf(*jpeg);
  return jpeg.release();
}

JpegInfo* DRUVJ_RegionPreInitialize(DecInfo* job, StreamReader* reader, const JpegInfo* kept) {
  JpegInfoPtr jpeg = makeDecoder(*job, reader, "DRUVJ_RegionPreInitialize", 13228);
  if (!jpeg) return nullptr;
  jpeg->shareHeaderOf(*kept);
  // Only a state that was there when the call began, and in one step, so that a cancel that
  // arrives meanwhile is not lost.
  const JobCall* call = JobCall::of(*job);
  uint32_t state = call ? call->cancelStateAtStart() : loadRelaxed(job->cancelState);
  if (state != 0 && state != NALVO_CANCELLED) {
    __atomic_compare_exchange_n(&job->cancelState, &state, 0U, false, __ATOMIC_RELAXED,
                                __ATOMIC_RELAXED);
  }
  return jpeg.release();
}

JpegInfo* DRUVJ_RegionPostInitialize(DecInfo* job, OutputTarget* target, JpegInfo* jpeg) {
  JpegInfoPtr owner(jpeg);
  // The map covers one scan, and the other components would need a second decoder.
  if (!jpeg->frame.isProgressive() && jpeg->frame.firstScanIsPartial()) {
    return kJpegLog.fail(nullptr, kRegionSites.function, 14656);
  }
  return planAndStart(*job, *target, *jpeg, kRegionSites) ? owner.release() : nullptr;
}

JpegInfo* DRUVJ_RegionInitialize(DecInfo* job, StreamReader* reader, OutputTarget* target,
                                 const JpegInfo* kept) {
  JpegInfo* jpeg = DRUVJ_RegionPreInitialize(job, reader, kept);
  if (jpeg == nullptr) return nullptr;
  jpeg->regionMode = RegionMode::SharedHeader;
  return DRUVJ_RegionPostInitialize(job, target, jpeg);
}

JpegInfo* DRUVJ_GetJpegRegionInfo(DecInfo* job, StreamReader* reader, OutputTarget* target) {
  const JpegInfo* kept = keptDecoderOf(*job);
  if (kept == nullptr || !kept->startsFromSnapshots()) return nullptr;
  JpegInfo* jpeg = kept->frame.isProgressive() ? initializeOverMap(*job, reader, *target, *kept)
                                               : DRUVJ_RegionInitialize(job, reader, target, kept);
  if (jpeg != nullptr) jpeg->keepState = kept->keepState;
  return jpeg;
}

}  // namespace nalvo::jpeg
