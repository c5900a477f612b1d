// Starting and joining the threads of a quadrant split.
#include "dng/pipeline/quadrants.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>

namespace nalvo::dng {
namespace {

// Cuts an area into four parts at its middle and runs one task on them, on up to three new threads
// plus the caller's. Each run keeps its exception in a slot of its own, and nothing is raised
// until all threads are joined. The task can run concurrently with itself, so its calls must not
// write to the same data.
bool isWorthThreads(const NalvoDngRect& bounds, Work work) {
  constexpr uint64_t kFewestLightPixels = 500'000;
  return work == Work::Heavy || uint64_t{bounds.width()} * bounds.height() >= kFewestLightPixels;
}

}  // namespace

void runOnQuadrants(const NalvoDngRect& bounds,
                    const std::function<void(const NalvoDngRect& quadrant)>& task, Work work) {
  constexpr size_t kQuadrants = 4;
  // Halves round down: 5 rows split into 0 to 2 and 2 to 5, and a single row leaves both upper
  // quadrants empty.
  const int32_t middleRow = bounds.bottom / 2;
  const int32_t middleCol = bounds.right / 2;
  const std::array<NalvoDngRect, kQuadrants> quadrants{{
      {0, 0, middleRow, middleCol},
      {0, middleCol, middleRow, bounds.right},
      {middleRow, 0, bounds.bottom, middleCol},
      {middleRow, middleCol, bounds.bottom, bounds.right},
  }};

  std::array<std::exception_ptr, kQuadrants> failures;
  // An exception that left a thread's function would end the program, so it is stored instead.
  const auto run = [&](size_t index) noexcept {
    try {
      task(quadrants[index]);
    } catch (...) {
      failures[index] = std::current_exception();
    }
  };

  // The caller takes the last quadrant, which is empty only when all are, instead of idling.
  std::array<std::thread, kQuadrants - 1> threads;
  for (size_t index = 0; index < threads.size(); ++index) {
    if (quadrants[index].isEmpty()) continue;
    if (!isWorthThreads(bounds, work)) {
      run(index);
      continue;
    }
    try {
      threads[index] = std::thread(run, index);
    } catch (const std::exception&) {
      run(index);  // No thread is to be had.
    }
  }
  if (!quadrants.back().isEmpty()) run(kQuadrants - 1);
  // Joining has to precede the rethrow: the threads use locals of this call, and destroying a
  // joinable std::thread terminates the program.
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
  // The order is that of the quadrants, not of time; further failures are dropped.
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace nalvo::dng
