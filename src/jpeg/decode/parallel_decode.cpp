// The entry points of the parallel decode of a whole image, and what keeps a decode on one thread.
#include "core/log.h"
#include "core/probe/probe.h"
#include "jpeg/decode/band_threads.h"
#include "jpeg/decode/child_job.h"
#include "jpeg/decode/decoder.h"
#include "jpeg/decode/mid_point_bands.h"
#include "nalvo/jpeg_decode.h"
#include "nalvo/probe.h"

namespace nalvo::jpeg {
namespace {

SourceShape shapeOf(const DecInfo& job) {
  const DecHeader& header = job.header;
  return {.width = job.imageWidth,
          .height = job.imageHeight,
          .maxH = header.maxHorizontalSampling,
          .maxV = header.maxVerticalSampling,
          .components = header.componentCount,
          .restartInterval = header.restartInterval,
          .progressive = header.progressive != 0,
          .bytes = static_cast<uint64_t>(job.io->size)};
}

// An earlier decode leaves the image size in the job, but not the rest of the summary.
bool ensureProbed(DecInfo& job) {
  const bool hasSummary = job.header.progressive || job.header.componentCount != 0;
  if (job.imageWidth != 0 && job.imageHeight != 0 && hasSummary) return true;
  if (imageTypeOf(job) != ImageType::Unknown && imageTypeOf(job) != ImageType::Jpeg) return false;
  ImageInfo info = {};
  if (!probeJpegForDecode(job, info)) return false;
  job.imageType = NALVO_IMAGE_JPEG;
  return true;
}

// A cancel or an end that stopped the probe, the trial decoder or the bands ends the decode: one
// thread would start it all over again.
bool decodeOnOneThread(DecInfo& job, void* buffer, Size size) {
  return !cancelRequested(job) && NALVODRUV_DecodeJPEG(&job, buffer, size.width, size.height);
}

// Whether bands that are decoded apart add up to what a single decoder writes. `sampleSize`, unless
// it is 0, has to be the decoder's exact scale.
bool canSplit(DecInfo& job, Size size, uint32_t sampleSize = 0) {
  if (kindOf(*job.io) == IOKind::Stream || job.midPoints.count > 0 || job.jpeg.cropEncoder ||
      hasOption(job, NALVO_OPTION_KEEP_STATE) || size.width == 0 || size.height == 0) {
    return false;
  }
  if (!applyExifRotation(job)) return false;
  if (job.region.enabled ? !hasStackedRows(job) : rotationOf(job) != Rotation::None) return false;

  // The header and the plan have the last word.
  job.mode = static_cast<int32_t>(DecMode::Normal);
  const Decoder trial = openDecoder(job, size);
  if (!trial || needsSecondDecoder(*trial) || !canDeliver(*trial)) return false;
  const OutputPlan& plan = trial->output.plan;
  const bool regionIsInside =
      !job.region.enabled || (!plan.area.empty() && plan.area.height() == job.region.height);
  return plan.output == size && !plan.enlarges() && regionIsInside &&
         (sampleSize == 0 || (plan.oneToOne() && 1U << plan.scale.index == sampleSize));
}

RegionRequest requestOf(const DecInfo& job, void* buffer, Size size, int32_t sampleSize) {
  const bool wholeImage = !job.region.enabled;
  return {static_cast<uint8_t*>(buffer), size,
          wholeImage ? makeRegion(0, 0, size.width, size.height) : job.region,
          static_cast<uint32_t>(std::max(sampleSize, 0)), wholeImage};
}

struct ThreadedStrategy {
  const char* function;
  int cannotOpen, noChild;
  bool callerDecodesFirst;
};

constexpr ThreadedStrategy kRestartBands = {"NALVODRUV_PDecodeJPEG_RST", 2748, 2792, false};
constexpr ThreadedStrategy kTwoHalves = {"NALVODRUV_PDecodeJPEG_No_RST", 3062, 3114, true};

bool decodeOnThreads(DecInfo& job, const RegionRequest& request, const BandGrid& grid,
                     const ThreadedStrategy& strategy) {
  if (grid.count() == 1) return decodeOnOneThread(job, request.buffer, request.size);
  if (!isBandColorType(colorTypeOf(job))) return false;
  if (!canSplit(job, request.size)) return decodeOnOneThread(job, request.buffer, request.size);

  const BandsOutcome outcome =
      runBands(job, request, grid, decode_jpeg, strategy.callerDecodesFirst);
  if (outcome == BandsOutcome::NoChild) {
    kJpegStatLog.site(strategy.function,
                      kindOf(*job.io) == IOKind::Path ? strategy.cannotOpen : strategy.noChild);
  }
  if (outcome == BandsOutcome::NoThread) cancelJob(job);
  return outcome == BandsOutcome::Decoded;
}

bool decodeRestartBands(DecInfo& job, const RegionRequest& request) {
  const SourceShape source = shapeOf(job);
  return source.maxV != 0 &&
         decodeOnThreads(job, request, restartBands(source, request.region.height), kRestartBands);
}

bool decodeTwoHalves(DecInfo& job, const RegionRequest& request) {
  return decodeOnThreads(job, request, twoHalves(request.region.height), kTwoHalves);
}

// Mid-points that a caller asked for, and sources that only one thread can read, rule threads out.
bool mayUseThreads(const DecInfo& job) {
  return hasShareableSource(job) && job.midPoints.count <= 0 &&
         colorTypeOf(job) != ColorType::Rgb565;
}

bool decodeInParallel(DecInfo& job, void* buffer, Size size, int32_t sampleSize) {
  if (!ensureProbed(job) || imageTypeOf(job) != ImageType::Jpeg) return false;
  if (!mayUseThreads(job)) return decodeOnOneThread(job, buffer, size);

  const ColorType type = colorTypeOf(job);
  const bool pairedRows = isYuv420(type) || type == ColorType::YuvH1V2;
  const ParallelPlan plan = planParallelDecode(
      shapeOf(job), {size.width, size.height, sampleSize, pairedRows, job.region.enabled != 0});
  const RegionRequest request = requestOf(job, buffer, size, static_cast<int32_t>(plan.sampleSize));

  job.parallel.active = plan.strategy == Strategy::ScanAndMerge;
  const ScopeExit restore([&job, callersSampleSize = job.sampleSize] {
    job.parallel.active = 0;
    job.sampleSize = callersSampleSize;
  });
  switch (plan.strategy) {
    case Strategy::Refuse:
      return false;
    case Strategy::RestartBands:
      return decodeRestartBands(job, request);
    case Strategy::TwoHalves:
      return decodeTwoHalves(job, request);
    case Strategy::MidPointBands:
      if (type == ColorType::Rgb565Alias || !canSplit(job, size, plan.sampleSize)) break;
      return decodeMidPointBands(job, request.buffer, size, plan);
    default:
      break;
  }
  return decodeOnOneThread(job, buffer, size);
}

}  // namespace
}  // namespace nalvo::jpeg

using namespace nalvo::jpeg;

int NALVODRUV_PDecodeJPEG(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                          int32_t sampleSize) {
  if (!job || !job->io || !buffer || width == 0 || height == 0) return 0;
  // Begun before the probe, which may have to search the whole source, so that a cancel that comes
  // meanwhile stops it, and every decoder opened after.
  const nalvo::JobCall call(*job);
  return decodeInParallel(*job, buffer, {width, height}, sampleSize);
}

int NALVODRUV_PDecodeJPEG_RST(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                              int32_t sampleSize) {
  if (!job || !job->io || !buffer) return 0;
  const nalvo::JobCall call(*job);
  return decodeRestartBands(*job, requestOf(*job, buffer, {width, height}, sampleSize));
}

int NALVODRUV_PDecodeJPEG_No_RST(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                                 int32_t sampleSize) {
  if (!job || !job->io || !buffer) return 0;
  const nalvo::JobCall call(*job);
  return decodeTwoHalves(*job, requestOf(*job, buffer, {width, height}, sampleSize));
}
