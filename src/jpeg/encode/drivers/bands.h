// Cutting a picture into bands of whole MCU rows, and running one thread for each.
#pragma once

#include <array>
#include <span>

#include "core/memory.h"
#include "jpeg/encode/input/layouts.h"
#include "nalvo/os.h"

namespace nalvo::encode {

// Lower pictures are not worth the threads.
inline constexpr int32_t kLeastParallelHeight = 512;

struct BandPlan {
  int32_t count;
  int32_t rows;  // of each band but the last, which takes the rest

  // At most `count` bands that are as even as whole MCU rows allow.
  static constexpr BandPlan ofCount(int32_t height, int32_t count) {
    constexpr int32_t kTallestMcu = 16;
    const int32_t rows = roundUp(ceilDiv(height, count), kTallestMcu);
    return {ceilDiv(height, rows), rows};
  }

  // A single row that is left over joins the band above it.
  static constexpr BandPlan ofRows(int32_t height, int32_t rows) {
    return {ceilDiv(height - 1, rows), rows};
  }
};

// Zeroed jobs, each with the record of its band in `raw`. Empty when out of memory.
template <typename Job>
Buffer<Job> makeBandJobs(const RawInfo& picture, const InputLayout& layout, BandPlan plan) {
  Buffer<Job> jobs;
  if (!jobs.allocateZeroed(plan.count)) return jobs;
  for (int32_t band = 0; band < plan.count; ++band) {
    const int32_t firstRow = band * plan.rows;
    const int32_t rows = band + 1 < plan.count ? plan.rows : picture.height - firstRow;
    jobs[band].raw = describeBand(picture, layout, firstRow, rows);
  }
  return jobs;
}

// Returns when all jobs are done. One that gets no thread is done on the caller's.
template <size_t kMostJobs, typename Job>
void runOnThreads(std::span<Job> jobs, void* (*routine)(void*)) {
  std::array<pthread_t, kMostJobs> threads;
  size_t started = 0;
  for (Job& job : jobs) {
    if (started < kMostJobs && NALVODRUV_OsThreadCreate(routine, &job, &threads[started])) {
      ++started;
    } else {
      routine(&job);
    }
  }
  for (const pthread_t thread : std::span(threads.data(), started)) {
    NALVODRUV_OsThreadWait(thread, -1);
  }
}

}  // namespace nalvo::encode
