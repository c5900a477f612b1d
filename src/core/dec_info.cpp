// The life of a decode job.
#include "core/dec_info.h"

#include <algorithm>
#include <atomic>

#include "core/shared_file.h"
#include "core/status.h"

using namespace nalvo;

// Creates decode jobs, links them into families, cancels them and frees them. The creating
// functions share createJob() and differ in the opener that they hand it. Cancelling runs down
// from parent to children under each family's mutex, while cancelRequested() climbs the parent
// links. JobCall objects form a stack for each thread, so that a nested call on a job is told from
// an outermost one. Destroying a job unlinks it from its family before its memory goes.
int32_t gNALVODRUV_Error = NALVO_ERROR_NONE;

namespace {

template <typename OpenSource>
DecInfo* createJob(uint32_t colorType, uint32_t options, OpenSource openSource) {
  clearError();
  auto job = allocateRecord<DecInfo>();
  if (!job) return failWith(ErrorCode::OutOfMemory, nullptr);
  // The opener runs after clearError(), so an error that it sets is still there for the caller.
  job->io = openSource();
  if (!job->io) return nullptr;
  job->checkFn = NALVODRUV_CheckFn;
  job->colorType = colorType;
  job->options = options;
  job->result = -1;
  return job.release();
}

void leaveFamily(DecInfo& job) {
  // The children outlive this job, and cancelRequested() would otherwise climb from them into
  // freed memory.
  for (DecInfo* child : job.family.children) {
    if (child) child->family.parent = nullptr;
  }
  // A parent does not know a child that found no free slot, and may have ended without telling it.
  const uint32_t index = job.family.indexInParent;
  if (!job.family.parent || index >= NALVO_MAX_CHILDREN) return;

  DecFamily& family = job.family.parent->family;
  const MutexLock lock(family.mutex);
  // The count drops just when the slot still names this job, which keeps it equal to the number of
  // filled slots.
  if (family.children[index] == &job) {
    family.children[index] = nullptr;
    --family.childCount;
  }
}

bool reportProgress(const DecInfo& job, uint32_t outputRow) {
  constexpr uint32_t kCallsBetweenReports = 3;
  // One counter serves the jobs of all threads. Starting from 0, three calls pass without a report
  // and the fourth reports; the reset and the increment below then leave 1, so the next reports
  // are the seventh and the tenth call.
  static constinit std::atomic<uint32_t> calls{0};

  const ProgressInfo& progress = *job.progress;
  if (calls.load(std::memory_order_relaxed) >= kCallsBetweenReports) {
    const uint32_t percent = job.outputHeight == 0 ? 0 : outputRow * 100 / job.outputHeight;
    // Stopping here leaves the counter as it is, so the next call asks the function again.
    if (progress.function && progress.function(progress.context, percent) == 0) return false;
    calls.store(0, std::memory_order_relaxed);
  }
  calls.fetch_add(1, std::memory_order_relaxed);
  return true;
}

}  // namespace

void nalvo::cancelJob(DecInfo& job) {
  // A child in a slot must take this same mutex in leaveFamily() before it is freed, so the
  // children reached below stay alive during the loop. Locks are taken from parent to child.
  const MutexLock lock(job.family.mutex);
  storeRelaxed(job.cancelState, NALVO_CANCELLED);
  for (DecInfo* child : job.family.children) {
    if (child) cancelJob(*child);
  }
}

bool nalvo::cancelRequested(const DecInfo& job) {
  return isCancelled(job) || (job.family.parent && cancelRequested(*job.family.parent));
}

namespace {

// The innermost call of this thread; each links to the one that it began within.
constinit thread_local const JobCall* innermostCall = nullptr;

}  // namespace

JobCall::JobCall(DecInfo& job) : job_(job), outer_(innermostCall) {
  // The lookup comes before this call enters the stack, so it finds an enclosing call and not
  // itself.
  if (const JobCall* outer = of(job)) {
    cancelStateAtStart_ = outer->cancelStateAtStart_;
  } else {
    cancelStateAtStart_ = loadRelaxed(job.cancelState);
    if (!hasOption(job, NALVO_OPTION_KEEP_STATE) && job.family.parent == nullptr) {
      storeRelaxed(job.cancelState, 0U);
    }
  }
  innermostCall = this;
}

// Restoring the outer call is right only if calls end on their own thread, in the reverse order of
// their start.
JobCall::~JobCall() { innermostCall = outer_; }

const JobCall* JobCall::of(const DecInfo& job) {
  for (const JobCall* call = innermostCall; call != nullptr; call = call->outer_) {
    if (&call->job_ == &job) return call;
  }
  return nullptr;
}

void nalvo::stopJobForGood(DecInfo& job) {
  // The start of an outermost JobCall may reset `cancelState` but leaves `ending` alone, and
  // isCancelled() asks both.
  storeRelaxed(job.ending, 1U);
  cancelJob(job);
}

void nalvo::adoptChild(DecInfo& parent, DecInfo& child) {
  DecFamily& family = parent.family;
  const MutexLock lock(family.mutex);
  child.family.parent = &parent;
  ++family.childrenMade;
  // Copied under the lock: a cancel of the parent has either been stored already and is copied
  // here, or comes later and finds the child in its slot.
  storeRelaxed(child.cancelState, loadRelaxed(parent.cancelState));
  DecInfo** slot = std::find(std::begin(family.children), std::end(family.children), nullptr);
  // With no free slot this is the index just past the last one, and the child keeps only its
  // parent link.
  child.family.indexInParent = slot - family.children;
  if (slot == std::end(family.children)) return;
  *slot = &child;
  ++family.childCount;
}

DecInfo* NALVODRUV_CreateDecInfo(uint32_t kind, const void* source, uint32_t size,
                                 uint32_t colorType, uint32_t options) {
  return createJob(colorType, options, [&] { return NALVODRUV_Open_IO(kind, source, size); });
}

DecInfoPtr nalvo::createJobOverFile(FILE* file, const char* path, int64_t size, uint32_t colorType,
                                    uint32_t options) {
  // If the record cannot be allocated, the opener never runs and `owned` closes the file.
  FilePtr owned(file);
  return DecInfoPtr(
      createJob(colorType, options, [&] { return openPathHandle(owned.release(), path, size); }));
}

DecInfo* NALVODRUV_CreateDecInfoWithStream(void* context, int32_t size, IOReadFn read,
                                           IOSkipFn skip, IORewindFn rewind, uint32_t colorType,
                                           uint32_t options) {
  return createJob(colorType, options,
                   [&] { return NALVODRUV_Open_Stream(context, read, skip, rewind, size); });
}

int NALVODRUV_DestroyDecInfo(DecInfo* job) {
  clearError();
  if (!job) return failWith(ErrorCode::NullArgument, 0);
  // The release functions are given the job, so they run while its source and buffers still exist.
  if (job->jpeg.releaseBandDecoders) job->jpeg.releaseBandDecoders(job);
  releaseKeptDecoder(*job);
  leaveFamily(*job);
  // The pointer to the memory is kept in the handle, so the memory is freed before the handle is
  // closed.
  if (job->io && kindOf(*job->io) == IOKind::OwnedMemory) NALVODRUV_OsFree(job->io->source);
  NALVODRUV_Close_IO(job->io);
  for (MidPoint* midPoint : job->midPoints.slots) NALVODRUV_OsFree(midPoint);
  NALVODRUV_OsFree(job->progress);
  NALVODRUV_OsFree(job->jpeg.regionMap);
  NALVODRUV_OsFree(job->parallel.regionJobs);
  NALVODRUV_OsFree(job->parallel.handOver);
  NALVODRUV_OsFree(job->attached.iccRecord);
  NALVODRUV_OsFree(job);
  return 1;
}

int NALVODRUV_DestroyInputBuffer(DecInfo** job) {
  IOHandle* io = job && *job ? (*job)->io : nullptr;
  if (!io || kindOf(*io) != IOKind::Memory || !io->source) return 0;
  // The null left behind makes a second call return 0 instead of freeing the buffer twice.
  NALVODRUV_OsFree(std::exchange(io->source, nullptr));
  return 1;
}

int NALVODRUV_SetDecOption(DecInfo* job, uint32_t options) {
  if (!job) return 0;
  job->options = options;
  return 1;
}

int NALVODRUV_SetDecMode(DecInfo* job, int32_t mode) {
  if (!job) return 0;
  // Out-of-range modes go to the nearest end: -1 becomes 0 and 6 becomes 4, so DecMode::Thumbnail
  // cannot be set from here.
  job->mode = static_cast<int32_t>(std::clamp(DecMode{mode}, DecMode::Normal, DecMode::OneEighth));
  return 1;
}

int NALVODRUV_CheckFn(DecInfo* job, uint32_t outputRow) {
  int32_t pause = 0;
  NALVODRUV_CheckExStatus(&pause);
  // A negative pause ends the decode with 0; a positive one only delays it.
  if (pause < 0) return 0;
  if (pause > 0) NALVODRUV_OsSleep(pause);
  return !job || !job->progress || reportProgress(*job, outputRow);
}

int NALVODRUV_ZoomCheckFn(DecInfo* /*job*/, uint32_t /*outputRow*/) { return 1; }
