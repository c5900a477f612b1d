// The library's own view of the thread pool.
#pragma once

#include <memory>

#include "nalvo/thread_pool.h"

namespace nalvo {

// Runs pending tasks on the calling thread until none is left. Workers may still be busy.
void runPendingTasks(nx_threadpool& pool);

struct PoolFinisher {
  void operator()(nx_threadpool* pool) const { nx_threadpool_free(pool, 1); }
};

// When it ends, the workers have finished every queued task.
using ThreadPoolPtr = std::unique_ptr<nx_threadpool, PoolFinisher>;

}  // namespace nalvo
