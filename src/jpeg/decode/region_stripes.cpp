// The list of a region's stripes, and its workers.
#include "jpeg/decode/region_stripes.h"

#include <array>

#include "core/log.h"
#include "jpeg/decode/child_job.h"
#include "nalvo/jpeg_decode.h"

namespace nalvo::jpeg {
namespace {

// The jobs follow it in the same block, so that the decode job can free both. The job's mutex
// guards `next` and the taken flags.
struct alignas(RegionJob) RegionJobList {
  // Fixed when the list is made. `next` climbs towards it, and the two being equal means that no
  // stripe is left to hand out.
  uint32_t count;
  uint32_t next;

  // The struct takes on RegionJob's alignment, so its size is a multiple of that, and the address
  // just behind it is a valid place for the first job.
  RegionJob* jobs() { return reinterpret_cast<RegionJob*>(this + 1); }
};

bool makeJobList(DecInfo& job, const RegionRequest& request) {
  const BandGrid grid =
      regionStripes({request.region.y, request.region.height}, request.sampleSize);
  const ColorType type = colorTypeOf(job);
  // These tests come before any allocation. On false the job keeps whatever list it had.
  if (grid.count() == 1 || !isBandColorType(type) || !hasStackedRows(job)) return false;

  Buffer<uint8_t> block;
  if (!block.allocate(CheckedSize(grid.count()) * sizeof(RegionJob) + sizeof(RegionJobList))) {
    return false;
  }
  // From here on a raw pointer holds the block, so nothing may return before the list is stored in
  // the job.
  auto* list = new (block.release()) RegionJobList{grid.count(), 0};
  for (uint32_t i = 0; i < list->count; ++i) {
    const DecRegion part = request.part(grid[i]);
    list->jobs()[i] = {part.x, part.y, part.width, part.height, request.outputOf(grid[i], type), 0};
  }
  // The new list goes in before the old one is freed, but no lock is taken. No thread may still be
  // taking or decoding stripes of the old list at this point.
  NALVODRUV_OsFree(std::exchange(job.parallel.regionJobs, list));
  return true;
}

bool decodeStripe(DecInfo& job, const RegionJob& stripe, uint32_t sampleSize) {
  const DecInfoPtr child =
      makeChild(job, makeRegion(stripe.x, stripe.firstRow, stripe.width, stripe.rows), sampleSize);
  // The size handed on is that of the job's whole output, not of the stripe. Only the start
  // address in `output` is the stripe's own.
  return child &&
         NALVODRUV_DecodeJPEG(child.get(), stripe.output, job.outputWidth, job.outputHeight);
}

}  // namespace

bool decodeStripes(DecInfo& job, const RegionRequest& request) {
  // The list hangs on a child, so that other threads may decode other regions of the job meanwhile.
  const DecInfoPtr foreman = makeChild(job, request.region, request.sampleSize);
  if (!foreman || !makeJobList(*foreman, request)) return false;
  foreman->outputWidth = request.size.width;
  foreman->outputHeight = request.size.height;
  // Set before a worker exists, because workers only ever lower it to 0.
  foreman->result = 1;

  // The workers read this struct and the foreman from this stack frame, so both must outlive the
  // waits below. A sample size of 0 becomes 1, since decode_jpeg_greedy refuses 0.
  DecodeThreadParam param = {.job = foreman.get(),
                             .output = request.buffer,
                             .sampleSize = std::max(request.sampleSize, 1U)};
  std::array<pthread_t, 2> workers = {};
  size_t started = 0;
  // One worker is enough to finish, as each goes on until the list is empty. A second that cannot
  // start costs only time.
  while (started < workers.size() &&
         NALVODRUV_OsThreadCreate(decode_jpeg_greedy, &param, &workers[started])) {
    ++started;
  }
  for (size_t i = 0; i < started; ++i) NALVODRUV_OsThreadWait(workers[i], -1);
  // With no worker started, `result` would still be 1 although nothing was decoded, hence the
  // first test.
  return started > 0 && foreman->result == 1;
}

int DRUVJ_MakeRDJobList(DecInfo* job, void* buffer, uint64_t origin, uint64_t size) {
  return job && buffer &&
         makeJobList(*job, {.buffer = static_cast<uint8_t*>(buffer),
                            .size = {},
                            .region = unpackRegion(origin, size),
                            .sampleSize = static_cast<uint32_t>(job->sampleSize)});
}

RegionJob* DRUVJ_GetOneJob(DecInfo* job) {
  if (!job) return nullptr;
  const MutexLock lock(job->family.mutex);
  auto* list = static_cast<RegionJobList*>(job->parallel.regionJobs);
  if (!list || list->next == list->count) return nullptr;
  // Reading and advancing `next` under the one lock is what keeps two workers from getting the
  // same stripe.
  RegionJob* stripe = &list->jobs()[list->next++];
  stripe->taken = 1;
  return stripe;
}

void* decode_jpeg_greedy(void* param) {
  const auto fail = [](int site) { return kJpegStatLog.fail(nullptr, "decode_jpeg_greedy", site); };
  const auto* shared = static_cast<const DecodeThreadParam*>(param);
  if (!shared) return fail(2226);
  if (!shared->job) return fail(2232);
  if (shared->sampleSize == 0) return fail(2240);
  DecInfo& job = *shared->job;
  if (job.outputWidth == 0 || job.outputHeight == 0) return fail(2249);

  while (const RegionJob* stripe = DRUVJ_GetOneJob(&job)) {
    if (decodeStripe(job, *stripe, shared->sampleSize)) continue;
    // This ends the present worker alone. Another does not look at `result` and goes on taking
    // stripes, and decodeStripes reads the value only after waiting for both.
    storeRelaxed(job.result, 0);
    break;
  }
  return nullptr;
}

}  // namespace nalvo::jpeg
