// The leading pass and the band tasks of a mid-point decode.
#include "jpeg/decode/mid_point_bands.h"

#include <algorithm>
#include <atomic>

#include "core/thread_pool.h"
#include "jpeg/decode/child_job.h"
#include "jpeg/decode/decoder.h"
#include "jpeg/decode/mid_point.h"
#include "jpeg/decode/scan_and_merge.h"

namespace nalvo::jpeg {
namespace {

struct MidPointBand {
  DecRegion region;
  MidPoint* start;  // under the job's mutex; null for the first band, and until it is queued
};

// What the threads of one decode share. The job names it while the decode runs.
struct MidPointBands {
  MidPointBands(const ParallelPlan& chosen, uint8_t* output, Size outputSize)
      : plan(chosen), buffer(output), size(outputSize) {}
  // Frees the starts that no task took, as after a failure. The pool must be gone by then, because
  // its tasks reach into this list.
  ~MidPointBands() {
    for (const MidPointBand& band : list) NALVODRUV_OsFree(band.start);
  }
  MidPointBands(const MidPointBands&) = delete;
  MidPointBands& operator=(const MidPointBands&) = delete;

  // Refers to the caller's plan, which must outlive the decode.
  const ParallelPlan& plan;
  uint8_t* const buffer;
  const Size size;
  Buffer<MidPointBand> list;
  uint32_t queued = 0;  // touched only by the thread that runs the leading pass
  // Set by any thread and read by the others without the mutex. It never goes back to false during
  // a decode.
  std::atomic<bool> failed = false;
};

MidPointBands* bandsOf(const DecInfo* job) {
  return job ? static_cast<MidPointBands*>(job->parallel.strategy) : nullptr;
}

// The exchange hands the mid-point to one caller and leaves null behind, so it has a single owner.
// The job's strategy must be set.
MallocPtr<MidPoint> takeStart(DecInfo& job, uint32_t band) {
  const MutexLock lock(job.family.mutex);
  return MallocPtr<MidPoint>(std::exchange(bandsOf(&job)->list[band].start, nullptr));
}

bool decodeBand(const DecodeSubArg& arg, uint32_t band, MallocPtr<MidPoint> start) {
  const MidPointBands& bands = *bandsOf(arg.job);
  // Only the first band can do without a start. For a later one null means that its state could
  // not be saved.
  if (bands.failed || (band > 0 && !start)) return false;
  const DecInfoPtr child = makeChild(*arg.job, bands.list[band].region, bands.plan.sampleSize);
  if (!child) return false;
  child->options &= ~NALVO_OPTION_EXIF_ROTATE;  // known to ask for no turn
  child->parallel.placeBand = 1;
  child->midPoints.processing = start != nullptr;
  // The child's decode takes the mid-point from here and frees it in LOAD_MID_POINT.
  child->midPoints.current = start.release();
  const bool decoded = NALVODRUV_DecodeJPEG(child.get(), arg.buffer, arg.width, arg.height);
  NALVODRUV_OsFree(child->midPoints.current);  // still there if the decode failed early
  return decoded;
}

// Fits decodeSubTP to the signature of the pool. Its result can be dropped, because failures are
// reported through `failed`.
void runBandTask(void* arg) { decodeSubTP(static_cast<DecodeSubArg*>(arg)); }

// Passes over the queued bands, by restart markers where there are some, and decodes the rest.
bool leadAndDecodeLastRows(DecInfo& job, const MidPointBands& bands) {
  // The entry after the queued bands, so the grid needs at least queuedBands + 1 of them. With
  // tops 0, 200, 400 and 600, three queued bands and a height of 800, this thread decodes the 200
  // rows from 600 down.
  const uint32_t top = bands.plan.grid[bands.plan.queuedBands].top;
  job.region = makeRegion(0, top, bands.size.width, bands.size.height - top);
  job.parallel.placeBand = 1;
  return NALVODRUV_DecodeJPEG(&job, bands.buffer, bands.size.width, bands.size.height);
}

// Over a large source one thread could not keep the workers busy, so the pass is a scan-and-merge
// decode at 1/8 whose pixels go nowhere.
bool leadWithScanners(DecInfo& job) {
  // The flag and the option have to be in the job before openDecoder sets up from it.
  job.parallel.largeSource = 1;
  job.options |= NALVO_OPTION_FIT_STRETCH;
  const Decoder lead = openDecoder(job, {job.imageWidth / 8, job.imageHeight / 8});
  if (!lead) return false;
  lead->output.noOutput = true;
  // Set by hand, because this pass calls the scanners directly and does not go through
  // joinStrategy.
  lead->hooks.atImcuRowStart = queueDueBands;
  if (DRUVJ_Decode_Dualcore_8to1_NoWait(&job, nullptr, &*lead, lead->frame.height,
                                        Scale::kEighth) == RowResult::Error) {
    return false;
  }
  queueDueBands(*lead);  // the last band may lie wholly in the rows that 1/8 rounds away
  return true;
}

}  // namespace

bool decodeMidPointBands(DecInfo& job, uint8_t* buffer, Size size, const ParallelPlan& plan) {
  MidPointBands bands(plan, buffer, size);
  if (!bands.list.allocate(plan.queuedBands)) return failWith(ErrorCode::OutOfMemory, false);
  for (uint32_t i = 0; i < plan.queuedBands; ++i) {
    bands.list[i] = {makeRegion(0, plan.grid[i].top, size.width, plan.grid[i].rows), nullptr};
  }
  // Declared after `bands`, so that on every way out the pool is destroyed first. Up to here the
  // job is unchanged, and a failure has nothing to restore.
  ThreadPoolPtr pool(
      nx_threadpool_init(static_cast<int32_t>(std::min(plan.queuedBands, plan.threads))));
  if (!pool) return false;

  const DecRegion region = job.region;
  const uint32_t options = job.options;
  const int32_t sampleSize = std::exchange(job.sampleSize, static_cast<int32_t>(plan.sampleSize));
  // The hook and the tasks find the shared state only through the job, so this must be set before
  // the leading pass starts.
  job.parallel.strategy = &bands;
  job.parallel.pool = pool.get();
  job.midPoints.processing = 1;

  const bool led = plan.largeSource ? leadWithScanners(job) : leadAndDecodeLastRows(job, bands);
  // A band that was never queued would leave its rows unwritten. Setting the flag before the
  // remaining tasks run makes them return without decoding.
  if (!led || bands.queued < plan.queuedBands) bands.failed = true;
  runPendingTasks(*pool);
  // The tasks use the job as their parent and read its strategy, so the pool has to end before
  // these fields are put back and before `bands` goes.
  pool.reset();

  job.midPoints.processing = 0;
  job.parallel.pool = nullptr;
  job.parallel.strategy = nullptr;
  job.parallel.placeBand = job.parallel.largeSource = 0;
  job.sampleSize = sampleSize;
  job.options = options;
  job.region = region;
  // The pass ran over a region or at 1/8, so the size of the whole output is set last.
  job.outputWidth = size.width;
  job.outputHeight = size.height;
  return !bands.failed;
}

void queueDueBands(JpegInfo& jpeg) {
  DecInfo& job = *jpeg.job;
  MidPointBands* bands = bandsOf(&job);
  if (!bands || bands->queued == bands->plan.queuedBands) return;
  const uint32_t band = bands->queued;
  // Band tops count output rows, while the decoder counts source rows. A top of 100 at sample size
  // 4 is source row 400, which iMCU row 25 meets at an MCU height of 16. A top between two iMCU
  // rows would never match, and the decode would fail for want of that band.
  const uint32_t top = bands->list[band].region.y * bands->plan.sampleSize;
  if (jpeg.imcuRow * jpeg.frame.mcuHeight() != top) return;

  // The first band starts with the image and needs no state. The saved one waits in the job's
  // current mid-point until partialDecodeOnThread moves it to the band.
  if (band > 0) SAVE_MID_POINT(&jpeg);
  if (partialDecodeOnThread(&job, bands->size.width, static_cast<int32_t>(band)) !=
      NX_THREADPOOL_QUEUED) {
    bands->failed = true;
  }
  // Counted after a failure too, so each band is tried once.
  if (++bands->queued == bands->plan.queuedBands) job.midPoints.processing = 0;
}

void processMidPoint(JpegInfo* jpeg) {
  if (!jpeg) return;
  if (jpeg->job->midPoints.current) {
    LOAD_MID_POINT(jpeg);
    jpeg->job->midPoints.processing = 0;
  } else {
    queueDueBands(*jpeg);
  }
}

int partialDecodeOnThread(DecInfo* job, uint32_t width, int32_t band) {
  MidPointBands* bands = bandsOf(job);
  // A negative band becomes a huge index in the cast and is refused with the others out of range.
  if (!bands || static_cast<size_t>(band) >= bands->list.size()) return NX_THREADPOOL_ERROR;
  {
    const MutexLock lock(job->family.mutex);
    // Stored before the task is added, since a worker may start at once and would take a null
    // start for a failure. If the task cannot be added, the list still owns the mid-point.
    bands->list[band].start = std::exchange(job->midPoints.current, nullptr);
  }
  auto arg = allocateRecord<DecodeSubArg>();
  if (!arg) return NX_THREADPOOL_ERROR;
  *arg = {job, bands->buffer, width, bands->size.height, band};
  const int result = nx_threadpool_add_task(job->parallel.pool, runBandTask, arg.get(), 0);
  // Once queued, the argument belongs to the task, which frees it. Otherwise it is freed here on
  // return.
  if (result == NX_THREADPOOL_QUEUED) std::ignore = arg.release();
  return result;
}

int decodeSubTP(DecodeSubArg* arg) {
  // Frees the argument on every path, including the one where the job has no strategy.
  const MallocPtr<DecodeSubArg> owned(arg);
  MidPointBands* bands = arg ? bandsOf(arg->job) : nullptr;
  if (!bands) return 0;
  const auto band = static_cast<uint32_t>(arg->band);
  // The order matters: the range is checked before takeStart indexes the list.
  if (band >= bands->list.size() || !decodeBand(*arg, band, takeStart(*arg->job, band))) {
    bands->failed = true;
  }
  return 0;
}

int decodeSub(DecodeSubArg* arg) {
  const MallocPtr<DecodeSubArg> owned(arg);
  MidPointBands* bands = arg ? bandsOf(arg->job) : nullptr;
  if (!bands) return 0;
  // One thread serves every plan.threads-th band: with 4 threads, the one that begins at band 1
  // goes on to 5 and 9.
  for (auto band = static_cast<uint32_t>(arg->band); band < bands->list.size() && !bands->failed;
       band += bands->plan.threads) {
    MallocPtr<MidPoint> start;
    // Here null means that the leading pass has not come to this band yet, so the thread polls
    // once a millisecond. A failure anywhere ends the wait, and decodeBand then returns at once.
    while (band > 0 && !bands->failed && !(start = takeStart(*arg->job, band))) {
      NALVODRUV_OsSleep(1);
    }
    if (!decodeBand(*arg, band, std::move(start))) bands->failed = true;
  }
  return 0;
}

}  // namespace nalvo::jpeg
