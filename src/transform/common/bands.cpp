// The pool behind the band runner.
#include "transform/common/bands.h"

#include <algorithm>

#include "nalvo/os.h"

namespace nalvo::transform {
namespace {

// Runs the bands of a transform on a thread pool of its own. Bands go in through submit, and help
// then lets the calling thread work through the queue as well, if the family asks for that.
constexpr int kWorkers = 4;

// Returns false when it had to leave the rest to the workers.
bool runPendingTasksWhileFree(nx_threadpool& pool) {
  // The lock is released before the task runs, so the workers can keep taking bands meanwhile.
  while (pthread_mutex_trylock(&pool.pendingMutex) == 0) {
    nx_threadpool_task* task = nx_threadpool_queue_dequeue(&pool.pending);
    pthread_mutex_unlock(&pool.pendingMutex);
    if (task == nullptr) return true;
    task->function(task->argument);
    nx_threadpool_task_init(task);
  }
  return false;
}

}  // namespace

int resizeBandRows(int sourceHeight, int resizedHeight) {
  // The resized height must not be 0. For 3000 rows resized to 1000, the ratio 3 doubles through
  // 6, 12 and 24 to 48.
  int rows = std::max(sourceHeight / resizedHeight, 1);
  while (rows < kUsualBandRows) rows *= 2;
  return rows;
}

BandPool::BandPool() : pool_(nx_threadpool_init(kWorkers)) {}

void BandPool::submit(nx_threadpool_fn task, void* band) {
  if (nx_threadpool_add_task(pool_.get(), task, band, 0) != NX_THREADPOOL_QUEUED) task(band);
}

void BandPool::help(const BandFamily& family) {
  if (family.completion == Completion::CallerDrain) runPendingTasks(*pool_);
  if (family.completion == Completion::CallerDrainIfFree && !runPendingTasksWhileFree(*pool_)) {
    family.log.print("[%s:%d]", family.function, 655);
  }
}

}  // namespace nalvo::transform

void nx_sleep(uint32_t microseconds) { NALVODRUV_OsSleep(microseconds); }
