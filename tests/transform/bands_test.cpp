// The band runner, and what its callers do without a pool or memory.
#include "transform/common/bands.h"

#include <algorithm>
#include <latch>

#include "nalvo/transform.h"
#include "support/allocation_failure.h"
#include "support/log_capture.h"
#include "support/pictures.h"
#include "transform/color/repack.h"
#include "transform/test_planes.h"

namespace nalvo::test {
namespace {

using namespace transform;

// The record of one band. run() adds one to a counter that belongs to this band alone, so the
// counters need neither a lock nor atomics.
struct CountedBand {
  int* runs;
  std::latch* allQueued;
  pthread_t caller;

  // The workers stall until queueing has ended, so the pool fills up.
  static void run(CountedBand* band) {
    // The caller has to pass without waiting. It is the thread that opens the latch once queueing
    // ends, so a refused band that waited here would block it forever.
    if (pthread_self() != band->caller) band->allQueued->wait();
    ++*band->runs;
  }
};

TEST(Bands, ThoseThatThePoolRefusesRunOnTheCaller) {
  // One slot for each band, found through band.first, and 100 bands more than
  // NX_THREADPOOL_CAPACITY.
  std::vector<int> runs(NX_THREADPOOL_CAPACITY + 100);
  std::latch allQueued(1);
  const auto describe = [&](CountedBand& record, Band band) {
    record = {&runs[band.first], &allQueued, pthread_self()};
  };
  // The latch and the counters live on this stack, so the bands must be done when the call
  // returns, hence Completion::Join.
  EXPECT_TRUE(runBands({kColorLog, kResizeAllocationTexts, Completion::Join},
                       BandPlan::nearest(int(runs.size()), 1), CountedBand::run, describe,
                       [&] { allQueued.count_down(); }));
  // A dropped band would leave a 0 here, and one run by both a worker and the caller a 2.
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
    // Both buffers start out equal, so the bytes past a shorter output match too: the RGB565 job
    // fills 14400 of the 28800.
    Bytes expected(source.size()), out = expected;
    job.first(source.data(), expected.data());
    LogCapture log;
    failEachAllocation([&] { return job.first(source.data(), out.data()), 0; },
                       [&](int, bool) {
                         // Emptying `out` after each run keeps a run that writes nothing from
                         // passing on the bytes of the run before.
                         EXPECT_TRUE(bytesMatch(std::exchange(out, Bytes(out.size())), expected))
                             << job.second;
                       });
    // The text belongs to one particular allocation, so it may turn up only once over all the
    // runs.
    EXPECT_EQ(std::ranges::count(log.take(), job.second), 1) << job.second;
  }
}

// A family may end before it has built its bands, leaving the destination as it was. Once it has
// lost a band record, it does the whole image itself.
TEST(Bands, WithoutMemoryEveryFamilyGivesTheWholeImageOrNothing) {
  const Bytes source = randomBytes(4 * 6 * 1600);
  // `run` gives 1 for the functions whose result it drops. Their failures show in the bytes alone.
  const struct {
    int (*run)(const uint8_t* in, uint8_t* out);
    size_t inPlaceBytes;  // copied from the source before the call
    bool mayEndEarly;
  } jobs[] = {
      {[](const uint8_t* in, uint8_t* out) {
         return nx_bilinear(in, out, 6, 40, 5, 1100, NALVO_COLOR_NV12, nullptr), 1;
       },
       0, true},
      {[](const uint8_t* in, uint8_t* out) {
         return nalvo_resize_lanczos(in, out, 6, 40, 5, 100, 4), 1;
       },
       0, true},
      {[](const uint8_t*, uint8_t* out) {
         return nalvo_rotate(out, 6, 600, NALVO_COLOR_RGBA8888, 270);
       },
       4 * 6 * 600, true},
      {[](const uint8_t*, uint8_t* out) {
         return nalvo_fast_flip(out, 6, 1600, NALVO_COLOR_I420, NALVO_FLIP_TOP_BOTTOM);
       },
       6 * 1600 * 3 / 2, false},
      {[](const uint8_t* in, uint8_t* out) { return _yuv420_to_nv12_tps(6, 1600, in, out), 1; }, 0,
       false}};
  for (const auto& job : jobs) {
    const auto index = &job - jobs;
    Bytes before(source.size(), kUnwritten);
    std::copy_n(source.begin(), job.inPlaceBytes, before.begin());
    Bytes expected = before, out = before;
    ASSERT_EQ(job.run(source.data(), expected.data()), 1) << index;
    LogCapture log;
    failEachAllocation([&] { return job.run(source.data(), out.data()); },
                       [&](int result, bool) {
                         // The start state comes back before the next run, since rotate and flip
                         // work in place and would otherwise turn an image already turned.
                         const Bytes was = std::exchange(out, before);
                         const bool lostARecord = std::ranges::any_of(log.take(), [](auto& line) {
                           return line.find("arg") != std::string::npos;
                         });
                         // The right image passes whatever was logged. Anything else has to be an
                         // untouched destination, from a family that may end early, with no log
                         // line about an "arg".
                         if (result == 1 && bytesMatch(was, expected)) return;
                         EXPECT_TRUE(job.mayEndEarly && !lostARecord && was == before) << index;
                       });
  }
}

}  // namespace
}  // namespace nalvo::test
