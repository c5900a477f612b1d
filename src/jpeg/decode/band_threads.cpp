// Starting and joining band threads.
#include "jpeg/decode/band_threads.h"

#include <algorithm>
#include <array>

#include "core/log.h"
#include "jpeg/decode/child_job.h"
#include "nalvo/jpeg_decode.h"

namespace nalvo::jpeg {
namespace {

// Decodes the bands of a grid at the same time, each as a child job with its own region. runBands
// prepares every band before it starts a thread, so a failed preparation has nothing to join. Both
// thread bodies go through decodeBand, which leaves the outcome in the child's `result`, and
// runBands reads that after the join.
constexpr uint32_t kMostBands = 5;

// The thread gets the address of `param`, so a Band must stay in place until its thread is joined.
struct Band {
  DecInfoPtr job;
  DecodeThreadParam param = {};
  pthread_t thread = {};
  bool started = false;
};

bool prepareBand(Band& band, DecInfo& parent, const RegionRequest& request, RowSpan rows) {
  const DecRegion part = request.part(rows);
  band.job = makeChild(parent, part, request.sampleSize);
  if (!band.job) return false;
  // A band is scaled as part of the whole picture, so it gets the full output size and its region
  // alone tells it which rows to decode.
  band.job->outputWidth = request.size.width;
  band.job->outputHeight = request.size.height;
  band.job->parallel.placeBand = request.wholeImage;
  // A sample size of 0 is passed as 1 because decodeBand refuses 0; the child job keeps the 0.
  set_parameter(&band.param, band.job.get(), request.outputOf(rows, colorTypeOf(parent)), part.x,
                part.y, part.width, part.height, std::max(request.sampleSize, 1U),
                request.size.height);
  return true;
}

struct BodySites {
  const char* function;
  int noParam, noJob, noSampleSize, noOutput, noSize;
  int notDecoded;  // 0: silent
};

// Returns before `result` is written when a check fails, so the outcome has to be read from the
// job and not from the thread's return value.
void* decodeBand(const DecodeThreadParam* param, const BodySites& sites) {
  const auto fail = [&](int site) { return kJpegStatLog.fail(nullptr, sites.function, site); };
  if (!param) return fail(sites.noParam);
  if (!param->job) return fail(sites.noJob);
  if (param->sampleSize == 0) return fail(sites.noSampleSize);
  if (!param->output) return fail(sites.noOutput);
  DecInfo& job = *param->job;
  if (job.outputWidth == 0 || job.outputHeight == 0) return fail(sites.noSize);
  job.result = NALVODRUV_DecodeJPEG(&job, param->output, job.outputWidth, job.outputHeight);
  return job.result == 1 || sites.notDecoded == 0 ? nullptr : fail(sites.notDecoded);
}

}  // namespace

bool hasStackedRows(const DecInfo& job) {
  const ColorType type = colorTypeOf(job);
  return !isPlanar(type) && type != ColorType::Yuyv && rotationOf(job) == Rotation::None;
}

bool isBandColorType(ColorType type) { return isPlanar(type) || packedPixelSize(type) >= 2; }

BandsOutcome runBands(DecInfo& job, const RegionRequest& request, const BandGrid& grid,
                      ThreadBody body, bool callerDecodesFirst) {
  std::array<Band, kMostBands> room;
  if (grid.count() > room.size()) return BandsOutcome::Failed;
  const std::span bands(room.data(), grid.count());
  for (uint32_t i = 0; i < bands.size(); ++i) {
    if (!prepareBand(bands[i], job, request, grid[i])) return BandsOutcome::NoChild;
  }

  bool allStarted = true;
  for (Band& band : bands.subspan(callerDecodesFirst ? 1 : 0)) {
    // After one failure the short circuit starts no further threads and leaves their `started`
    // false.
    band.started = allStarted && NALVODRUV_OsThreadCreate(body, &band.param, &band.thread);
    allStarted = band.started;
  }
  if (!allStarted) {
    // Bands that are already running are cancelled too, so that the joins below need not wait for
    // full decodes.
    for (Band& band : bands) cancelJob(*band.job);
  } else if (callerDecodesFirst) {
    // Runs after the other threads have started, so the caller's band is decoded alongside theirs.
    // A grid of one band needs no thread at all.
    body(&bands.front().param);
  }
  // The children and parameters live in `room`, on this stack, so no thread may outlast the call.
  for (const Band& band : bands) {
    if (band.started) NALVODRUV_OsThreadWait(band.thread, -1);
  }

  if (!allStarted) return BandsOutcome::NoThread;
  const bool decoded = std::all_of(bands.begin(), bands.end(),
                                   [](const Band& band) { return band.job->result == 1; });
  return decoded ? BandsOutcome::Decoded : BandsOutcome::Failed;
}

void set_parameter(DecodeThreadParam* param, DecInfo* job, void* output, uint32_t x,
                   uint32_t firstRow, uint32_t width, uint32_t rows, uint32_t sampleSize,
                   uint32_t fullHeight) {
  if (!param || !job || !output) {
    // The parameter is left as it was; a fresh one has a null job, which decodeBand turns down.
    kJpegStatLog.site("set_parameter", !param ? 1633 : !job ? 1639 : 1645);
    return;
  }
  const DecodeThreadParam::Rows band = {x, firstRow, width, rows};
  *param = {job, static_cast<uint8_t*>(output), band, sampleSize, band, fullHeight};
}

void* decode_jpeg(void* param) {
  return decodeBand(static_cast<DecodeThreadParam*>(param),
                    {"decode_jpeg", 1682, 1688, 1694, 1700, 1711, 0});
}

// Unlike decode_jpeg, this one also logs a decode that failed.
void* decode_jpeg2(void* param) {
  return decodeBand(static_cast<DecodeThreadParam*>(param),
                    {"decode_jpeg2", 1741, 1747, 1753, 1759, 1788, 1794});
}

}  // namespace nalvo::jpeg
