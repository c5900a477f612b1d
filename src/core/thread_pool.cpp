// The thread pool. No thread ever holds both of its mutexes.
#include "core/thread_pool.h"

#include <algorithm>
#include <cstdlib>

#include "core/atomic.h"
#include "core/memory.h"

using namespace nalvo;

namespace {

// Runs queued functions on a fixed set of workers. A task record circulates: adding a task takes
// it from `unused` and puts it on `pending`, then a worker takes it, runs it, clears it and
// returns it. Each queue has its own mutex and condition, and the lock is released before a task
// runs. Shutdown raises `stopping`, lets the workers drain `pending`, joins them and frees the
// pool.
void runAndRecycle(nx_threadpool& pool, nx_threadpool_task& task) {
  if (task.function) task.function(task.argument);
  // Cleared before it is enqueued, because from then on another thread may take and fill it.
  nx_threadpool_task_init(&task);
  const MutexLock lock(pool.unusedMutex);
  nx_threadpool_queue_enqueue(&pool.unused, &task);
  pthread_cond_signal(&pool.taskReturned);
}

nx_threadpool_task* takeUnusedTask(nx_threadpool& pool, bool wait) {
  MutexLock lock(pool.unusedMutex);
  lock.waitUntil(pool.taskReturned, [&] { return !wait || pool.unused.count > 0; });
  return nx_threadpool_queue_dequeue(&pool.unused);
}

nx_threadpool_task* takePendingTask(nx_threadpool& pool, bool wait) {
  MutexLock lock(pool.pendingMutex);
  // Stopping ends the wait but not the dequeue, so a worker still receives queued tasks and gets
  // null, its sign to leave, only once the queue is empty.
  lock.waitUntil(pool.taskPending,
                 [&] { return !wait || pool.pending.count > 0 || pool.stopping; });
  return nx_threadpool_queue_dequeue(&pool.pending);
}

bool startWorkers(nx_threadpool& pool, int32_t count) {
  Buffer<pthread_t> threads;
  if (count > UINT16_MAX || !threads.allocate(count)) return false;
  pool.threads = threads.release();
  // threadCount rises only after a thread exists, so if the third creation fails it stays at 2 and
  // shutdown joins just those two.
  for (; pool.threadCount < count; ++pool.threadCount) {
    if (pthread_create(&pool.threads[pool.threadCount], nullptr, nx_threadpool_worker, &pool) !=
        0) {
      return false;
    }
  }
  return true;
}

}  // namespace

void nalvo::runPendingTasks(nx_threadpool& pool) {
  while (nx_threadpool_task* task = takePendingTask(pool, false)) runAndRecycle(pool, *task);
}

nx_threadpool* nx_threadpool_init(int32_t workers) {
  // From here a failed start is undone by the deleter, which joins the workers already running and
  // frees the pool.
  ThreadPoolPtr pool(allocateRecord<nx_threadpool>().release());
  if (!pool) return nullptr;
  pool->unusedMutex = pool->pendingMutex = PTHREAD_MUTEX_INITIALIZER;
  pool->taskReturned = pool->taskPending = PTHREAD_COND_INITIALIZER;
  for (nx_threadpool_task& task : pool->tasks) nx_threadpool_queue_enqueue(&pool->unused, &task);
  return startWorkers(*pool, std::max(workers, 0)) ? pool.release() : nullptr;
}

int nx_threadpool_add_task(nx_threadpool* pool, nx_threadpool_fn function, void* argument,
                           int32_t wait) {
  if (!pool) return NX_THREADPOOL_ERROR;
  nx_threadpool_task* task = takeUnusedTask(*pool, wait != 0);
  if (!task) return NX_THREADPOOL_FULL;
  *task = {function, argument};

  const MutexLock lock(pool->pendingMutex);
  if (nx_threadpool_queue_enqueue(&pool->pending, task) != 0) return NX_THREADPOOL_ERROR;
  pthread_cond_signal(&pool->taskPending);
  return NX_THREADPOOL_QUEUED;
}

int nx_threadpool_free(nx_threadpool* pool, int32_t sync) {
  int error = 0;
  if (!sync) {
    pthread_t thread;
    error = pthread_create(&thread, nullptr, nx_threadpool_shutdown, pool);
    if (error == 0) return pthread_detach(thread);
  }
  // When no thread can be created, the pool is shut down on this one, and the caller gets the
  // error although the pool is gone.
  nx_threadpool_shutdown(pool);
  return error;
}

void* nx_threadpool_shutdown(void* argument) {
  const MallocPtr<nx_threadpool> pool(static_cast<nx_threadpool*>(argument));
  if (!pool) return nullptr;
  {
    // The lock ends with this block: workers need the mutex to wake and drain the queue, so
    // joining them while holding it would never finish.
    const MutexLock lock(pool->pendingMutex);
    pool->stopping = 1;
    pthread_cond_broadcast(&pool->taskPending);
  }
  for (const pthread_t thread : std::span(pool->threads, pool->threadCount)) {
    pthread_join(thread, nullptr);
  }
  std::free(pool->threads);
  return nullptr;
}

void* nx_threadpool_worker(void* argument) {
  auto* pool = static_cast<nx_threadpool*>(argument);
  while (nx_threadpool_task* task = nx_threadpool_task_get_task(pool)) runAndRecycle(*pool, *task);
  return nullptr;
}

nx_threadpool_task* nx_threadpool_task_get_task(nx_threadpool* pool) {
  return pool ? takePendingTask(*pool, true) : nullptr;
}

void nx_threadpool_task_init(nx_threadpool_task* task) { *task = {}; }

int nx_threadpool_queue_enqueue(nx_threadpool_queue* queue, nx_threadpool_task* task) {
  if (queue->count == NX_THREADPOOL_CAPACITY || queue->slots[queue->tail]) return -1;
  queue->slots[queue->tail] = task;
  queue->tail = (queue->tail + 1) % NX_THREADPOOL_CAPACITY;
  ++queue->count;
  return 0;
}

nx_threadpool_task* nx_threadpool_queue_dequeue(nx_threadpool_queue* queue) {
  if (!queue || queue->count == 0) return nullptr;
  // The slot must go back to null, since enqueue refuses one that is occupied.
  nx_threadpool_task* task = std::exchange(queue->slots[queue->head], nullptr);
  queue->head = (queue->head + 1) % NX_THREADPOOL_CAPACITY;
  if (--queue->count == 0) queue->head = queue->tail = 0;
  return task;
}

int nx_threadpool_queue_is_empty(const nx_threadpool_queue* queue) { return queue->count == 0; }
uint32_t nx_threadpool_queue_getsize(const nx_threadpool_queue* queue) { return queue->count; }
