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

namespace nalvo::jni {
namespace {

using namespace test;
using std::chrono::microseconds;

// Large enough that a whole decode takes many times longer than the latest end.
constexpr uint32_t kWidth = 2400, kHeight = 1600;

struct Round {
  int result = -1;
  bool ended = false;
  bool late = false;  // the decode returned before the end began
  size_t writtenPixels = 0;
};

// One decode of a new handle on this thread, and its end on another: `delay` after the decode
// begins, or with no delay just before the decode is called, once the end has begun.
Round endEarly(const Bytes& file, bool parallel, std::optional<microseconds> delay) {
  api::OpenedImage image;
  EXPECT_EQ(image.open({file.data(), static_cast<uint32_t>(file.size())}, NALVO_COLOR_RGBA8888,
                       NALVO_OPTION_HANDLE),
            api::OpenedImage::Result::Opened);
  DecInfo* job = publishJob(nullptr, image, {});
  Bytes pixels(size_t{kWidth} * kHeight * 4, 0);  // an alpha of 0 is a pixel not written
  Round round;
  std::latch start(2);
  std::atomic<bool> endBegun{false};
  {
    std::jthread ender([&] {
      start.arrive_and_wait();
      if (delay) std::this_thread::sleep_for(*delay);
      endBegun.store(true);
      round.ended = endJob(nullptr, toJava(job));
    });
    const JobUse held = useJob(toJava(job));
    start.arrive_and_wait();
    while (!delay && !isCancelled(*job)) std::this_thread::yield();
    round.result = parallel ? NALVODRUV_PDecodeJPEG(job, pixels.data(), kWidth, kHeight, 1)
                            : NALVODRUV_DecodeJPEG(job, pixels.data(), kWidth, kHeight);
    round.late = !endBegun.load();
  }
  for (size_t alpha = 3; alpha < pixels.size(); alpha += 4) round.writtenPixels += pixels[alpha];
  round.writtenPixels /= 255;
  return round;
}

class EarlyEnd : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(OnOneThreadAndInParallel, EarlyEnd, testing::Bool());

// However early it comes, the end stops the decode, which fails. A round whose end a loaded machine
// delayed until the decode had returned shows nothing, and one whose end began just before the
// decode's last look at the job may rightly succeed; an end lost at the decode's start made most
// rounds succeed.
TEST_P(EarlyEnd, StopsTheDecodeThatHasJustBegun) {
  constexpr int kExcusedRounds = 2;
  const Bytes file = makeJpeg(kWidth, kHeight);
  const Round first = endEarly(file, GetParam(), std::nullopt);
  EXPECT_EQ(first.result, 0);
  EXPECT_TRUE(first.ended);
  EXPECT_EQ(first.writtenPixels, 0U) << "the end waited for the decode";
  std::vector<int> succeeded;
  for (int delay = 0; delay <= 400; delay += 10) {
    const Round round = endEarly(file, GetParam(), microseconds(delay));
    EXPECT_TRUE(round.ended) << delay << " µs";
    if (!round.late && round.result != 0) succeeded.push_back(delay);
  }
  EXPECT_LE(succeeded.size(), size_t{kExcusedRounds})
      << "decodes ended early that succeeded, by µs: " << testing::PrintToString(succeeded);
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
