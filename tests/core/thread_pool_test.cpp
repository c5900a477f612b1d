// The thread pool runs every task exactly once, however it is filled and ended.
#include "core/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace nalvo {
namespace {

void count(void* counter) { ++*static_cast<std::atomic<int>*>(counter); }

TEST(ThreadPool, RunsEachTaskOnceWithMoreTasksThanRecords) {
  constexpr size_t kProducers = 3, kTasksEach = 2500;
  for (const int sync : {1, 0}) {
    std::vector<std::atomic<int>> runs(kProducers * kTasksEach);
    nx_threadpool* pool = nx_threadpool_init(4);
    std::vector<std::jthread> producers;
    for (size_t producer = 0; producer < kProducers; ++producer) {
      producers.emplace_back([&, producer] {
        for (size_t i = producer; i < runs.size(); i += kProducers) {
          // A task without a function must give its record back too.
          EXPECT_EQ(nx_threadpool_add_task(pool, nullptr, nullptr, 1), NX_THREADPOOL_QUEUED);
          EXPECT_EQ(nx_threadpool_add_task(pool, count, &runs[i], 1), NX_THREADPOOL_QUEUED);
        }
      });
    }
    producers.clear();
    EXPECT_EQ(nx_threadpool_free(pool, sync), 0);
    for (const auto& run : runs) {
      while (!sync && run == 0) std::this_thread::yield();
      ASSERT_EQ(run, 1);
    }
  }
}

TEST(ThreadPool, WithoutWorkersTasksWaitForTheCaller) {
  const ThreadPoolPtr pool(nx_threadpool_init(-5));
  std::atomic<int> runs = 0;
  for (int i = 0; i < NX_THREADPOOL_CAPACITY; ++i) {
    ASSERT_EQ(nx_threadpool_add_task(pool.get(), count, &runs, 0), NX_THREADPOOL_QUEUED);
  }
  EXPECT_EQ(nx_threadpool_add_task(pool.get(), count, &runs, 0), NX_THREADPOOL_FULL);
  EXPECT_EQ(nx_threadpool_add_task(nullptr, count, &runs, 0), NX_THREADPOOL_ERROR);
  EXPECT_EQ(runs, 0);

  runPendingTasks(*pool);
  EXPECT_EQ(runs, NX_THREADPOOL_CAPACITY);
  EXPECT_TRUE(nx_threadpool_queue_is_empty(&pool->pending));
  EXPECT_EQ(nx_threadpool_queue_getsize(&pool->unused), NX_THREADPOOL_CAPACITY);
}

}  // namespace
}  // namespace nalvo
