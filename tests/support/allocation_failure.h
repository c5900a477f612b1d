// Makes the library's allocations fail, one at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace nalvo::test {

// How many allocations, on any thread, succeed before one fails. Negative: all succeed.
inline std::atomic<int64_t> allocationsBeforeFailure{-1};

// Set on a thread while the test itself allocates in the middle of a run, as a log sink does;
// such allocations neither count nor fail.
inline thread_local bool allocatingForTheTest = false;

inline bool nextAllocationFails() {
  return !allocatingForTheTest && allocationsBeforeFailure.load() >= 0 &&
         allocationsBeforeFailure.fetch_sub(1) == 0;
}

// Holds allocatingForTheTest for its lifetime.
class TestAllocations {
 public:
  TestAllocations() : outer_(std::exchange(allocatingForTheTest, true)) {}
  ~TestAllocations() { allocatingForTheTest = outer_; }
  TestAllocations(const TestAllocations&) = delete;
  TestAllocations& operator=(const TestAllocations&) = delete;

 private:
  bool outer_;
};

// Calls `run()` with its first allocation failing, then with its second failing, and so on, until
// a run meets no failure. `check(result, failed)` judges each run; only it may allocate for the
// test or use GoogleTest. LeakSanitizer watches for leaks. Returns how many runs met a failure.
template <typename Run, typename Check>
int64_t failEachAllocation(Run run, Check check) {
  for (int64_t spared = 0;; ++spared) {
    allocationsBeforeFailure = spared;
    auto result = run();
    const bool failed = allocationsBeforeFailure.exchange(-1) < 0;
    check(result, failed);
    if (!failed) return spared;
  }
}

}  // namespace nalvo::test
