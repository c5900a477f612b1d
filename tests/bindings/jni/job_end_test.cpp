// Ending a decode handle in the first moments of a decode, as a gallery does when the user flicks
// past a picture that has only begun to load.
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

#include "bindings/jni/job_handles.h"
#include "nalvo/jpeg_decode.h"
#include "support/jpeg_fixtures.h"
#include "support/written_pages.h"

namespace nalvo::jni {
namespace {

using namespace test;
using std::chrono::microseconds;

// Large enough that a whole decode takes many times longer than the latest end.
constexpr uint32_t kWidth = 2400, kHeight = 1600;

struct Round {
  int result = -1;
  bool ended = false;
  // Rows the decode had yet to write when a watcher saw the end's stop land; none when the decode
  // returned before the watcher saw it.
  std::optional<size_t> unwrittenAtStop;
  size_t writtenPixels = 0;
};

// One decode of a new handle on this thread, and its end on another: `delay` after the decode
// begins, or with no delay just before the decode is called, once the end's stop has landed. A
// third thread watches the job for the stop while this one holds the job for the decode; it yields
// between looks, so that on a single processor it leaves the decode and the end their turns.
Round endEarly(const Bytes& file, bool parallel, std::optional<microseconds> delay) {
  api::OpenedImage image;
  EXPECT_EQ(image.open({file.data(), static_cast<uint32_t>(file.size())}, NALVO_COLOR_RGBA8888,
                       NALVO_OPTION_HANDLE),
            api::OpenedImage::Result::Opened);
  DecInfo* job = publishJob(nullptr, image, {});
  const WrittenPages pixels(kHeight, size_t{kWidth} * 4);
  Round round;
  std::latch start(3);
  std::atomic<bool> returned{false};
  {
    std::jthread ender([&] {
      start.arrive_and_wait();
      if (delay) std::this_thread::sleep_for(*delay);
      round.ended = endJob(nullptr, toJava(job));
    });
    const JobUse held = useJob(toJava(job));
    {
      // Joined before `held` goes, so the job outlives every look at it.
      const std::jthread watcher([&] {
        start.arrive_and_wait();
        while (!returned.load()) {
          if (isCancelled(*job)) {
            // Only a decode still going once the stop is seen shows how far it had got; the rows
            // counted after that are no more than it had left.
            if (!returned.load()) round.unwrittenAtStop = pixels.rowsUntouched();
            return;
          }
          std::this_thread::yield();
        }
      });
      start.arrive_and_wait();
      while (!delay && !isCancelled(*job)) std::this_thread::yield();
      round.result = parallel ? NALVODRUV_PDecodeJPEG(job, pixels.data(), kWidth, kHeight, 1)
                              : NALVODRUV_DecodeJPEG(job, pixels.data(), kWidth, kHeight);
      returned.store(true);
    }
  }
  // Every alpha that the decode writes is 255.
  for (size_t alpha = 3; alpha < pixels.size(); alpha += 4) {
    round.writtenPixels += pixels.data()[alpha] != 0 ? 1 : 0;
  }
  return round;
}

class EarlyEnd : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(OnOneThreadAndInParallel, EarlyEnd, testing::Bool());

// However early it comes, the end stops the decode, which fails. A round is judged by the rows
// that were still to be written when the stop landed. A band writes its rows in order, looks at the
// stop before each block row that it decodes, and holds at most one block row decoded ahead; the
// bands here are 64 rows or more. So with more rows to go than two 16-row block rows for each band,
// some band had a look still to come, and the decode had to fail. An end lost at a decode's start
// let such decodes succeed. Rounds whose stop landed later show nothing, and a busy machine lands
// few in time, so the delays come round again until as many rounds as a quarter of one pass have
// been judged. A machine that judges fewer in ten passes fails the test rather than loop on.
TEST_P(EarlyEnd, StopsTheDecodeThatHasJustBegun) {
  constexpr uint32_t kMostBands = kHeight / 64, kRowsToJudge = kMostBands * 2 * 16;
  constexpr int kLatestDelay = 400, kDelayStep = 10;
  constexpr int kDelays = kLatestDelay / kDelayStep + 1;
  constexpr int kRoundsToJudge = (kDelays + 3) / 4, kMostRounds = kDelays * 10;
  const Bytes file = makeJpeg(kWidth, kHeight);
  const Round first = endEarly(file, GetParam(), std::nullopt);
  EXPECT_EQ(first.result, 0);
  EXPECT_TRUE(first.ended);
  EXPECT_EQ(first.writtenPixels, 0U) << "the end waited for the decode";
  std::vector<std::pair<int, size_t>> succeeded;
  int judged = 0, drawn = 0;
  // Every delay is drawn at least once, whatever the count judged by then.
  for (; drawn < kMostRounds && (drawn < kDelays || judged < kRoundsToJudge); ++drawn) {
    const int delay = drawn % kDelays * kDelayStep;
    const Round round = endEarly(file, GetParam(), microseconds(delay));
    EXPECT_TRUE(round.ended) << delay << " µs";
    if (round.unwrittenAtStop.value_or(0) <= kRowsToJudge) continue;
    ++judged;
    if (round.result != 0) succeeded.emplace_back(delay, *round.unwrittenAtStop);
  }
  // In the test's report, to show how hard a busy machine had to try.
  RecordProperty("judged", judged);
  RecordProperty("drawn", drawn);
  EXPECT_THAT(succeeded, testing::IsEmpty())
      << "decodes that succeeded though their end came with rows to go, by µs and rows";
  EXPECT_GE(judged, kRoundsToJudge)
      << "too few ends landed with rows to go in " << drawn << " rounds";
}

// A plain cancel is not an end: one that comes before a decode starts is forgotten by that start.
TEST(EarlyEnd, LeavesAnEarlierCancelToTheDecodesStart) {
  const Bytes file = makeJpeg(64, 48);
  api::OpenedImage image;
  ASSERT_EQ(image.open({file.data(), static_cast<uint32_t>(file.size())}, NALVO_COLOR_RGBA8888,
                       NALVO_OPTION_HANDLE),
            api::OpenedImage::Result::Opened);
  DecInfo* job = publishJob(nullptr, image, {});
  Bytes pixels(64 * 48 * 4);
  {
    const JobUse held = useJob(toJava(job));
    cancelJob(*job);
    EXPECT_EQ(NALVODRUV_DecodeJPEG(job, pixels.data(), 64, 48), 1);
  }
  EXPECT_TRUE(endJob(nullptr, toJava(job)));
}

}  // namespace
}  // namespace nalvo::jni
