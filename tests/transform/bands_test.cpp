// The band runner, and what its callers do without a pool or memory.
#include "transform/common/bands.h"

#include <algorithm>
#include <latch>

#include "nalvo/transform.h"
#include "support/allocation_failure.h"
#include "support/log_capture.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

using namespace transform;

struct CountedBand {
  int* runs;
  std::latch* allQueued;
  pthread_t caller;

  // The workers stall until queueing has ended, so the pool fills up.
  static void run(CountedBand* band) {
    if (pthread_self() != band->caller) band->allQueued->wait();
    ++*band->runs;
  }
};

TEST(Bands, ThoseThatThePoolRefusesRunOnTheCaller) {
  std::vector<int> runs(NX_THREADPOOL_CAPACITY + 100);
  std::latch allQueued(1);
  const auto describe = [&](CountedBand& record, Band band) {
    record = {&runs[band.first], &allQueued, pthread_self()};
  };
  EXPECT_TRUE(runBands({kColorLog, kResizeAllocationTexts, Completion::Join},
                       BandPlan::nearest(int(runs.size()), 1), CountedBand::run, describe,
                       [&] { allQueued.count_down(); }));
  EXPECT_EQ(runs, std::vector<int>(runs.size(), 1));
}

TEST(Bands, WithoutMemoryOrAPoolTheCallerDoesTheWholeImage) {
  const Bytes source = randomBytes(4 * 6 * 1200);
  const std::pair<void (*)(const uint8_t*, uint8_t*), const char*> jobs[] = {
      {[](const uint8_t* in, uint8_t* out) { nalvo_resize_yuv420(in, out, 6, 1200, 5, 100); },
       "4 NRESIZE: arg[1] buffer malloc failed!"},
      {[](const uint8_t* in, uint8_t* out) { nv12_to_rgba8888(6, 1200, in, out); },
       "4 CSC: csc arg malloc fail!"},
      {[](const uint8_t* in, uint8_t* out) { rgba8888_to_nv21(6, 1200, in, out); },
       "4 CSC: csc arg[37] malloc fail!"},
      {[](const uint8_t* in, uint8_t* out) { rgba8888_to_rgb565(6, 1200, in, out); },
       "4 CSC: csc arg[0] malloc fail!"}};
  for (const auto& job : jobs) {
    Bytes expected(source.size()), out = expected;
    job.first(source.data(), expected.data());
    LogCapture log;
    failEachAllocation([&] { return job.first(source.data(), out.data()), 0; },
                       [&](int, bool) {
                         EXPECT_TRUE(bytesMatch(std::exchange(out, Bytes(out.size())), expected))
                             << job.second;
                       });
    EXPECT_EQ(std::ranges::count(log.take(), job.second), 1) << job.second;
  }
}

}  // namespace
}  // namespace nalvo::test
