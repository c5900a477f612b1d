// Ending a decode handle in the first moments of a decode, as a gallery does when the user flicks
// past a picture that has only begun to load.
#include <gmock/gmock.h>

#include <chrono>
#include <latch>
#include <thread>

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
  size_t writtenPixels = 0;
};

// One decode of a new handle on this thread, and its end `delay` after the decode begins.
Round endEarly(const Bytes& file, bool parallel, microseconds delay) {
  api::OpenedImage image;
  EXPECT_EQ(image.open({file.data(), static_cast<uint32_t>(file.size())}, NALVO_COLOR_RGBA8888,
                       NALVO_OPTION_HANDLE),
            api::OpenedImage::Result::Opened);
  DecInfo* job = publishJob(nullptr, image, {});
  Bytes pixels(size_t{kWidth} * kHeight * 4, 0);  // an alpha of 0 is a pixel not written
  Round round;
  std::latch start(2);
  {
    std::jthread ender([&] {
      start.arrive_and_wait();
      std::this_thread::sleep_for(delay);
      round.ended = endJob(nullptr, toJava(job));
    });
    const JobUse held = useJob(toJava(job));
    start.arrive_and_wait();
    round.result = parallel ? NALVODRUV_PDecodeJPEG(job, pixels.data(), kWidth, kHeight, 1)
                            : NALVODRUV_DecodeJPEG(job, pixels.data(), kWidth, kHeight);
  }
  for (size_t alpha = 3; alpha < pixels.size(); alpha += 4) round.writtenPixels += pixels[alpha];
  round.writtenPixels /= 255;
  return round;
}

class EarlyEnd : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(OnOneThreadAndInParallel, EarlyEnd, testing::Bool());

// However early it comes, the end stops the decode, which fails, and does not wait for it to
// finish.
TEST_P(EarlyEnd, StopsTheDecodeThatHasJustBegun) {
  const Bytes file = makeJpeg(kWidth, kHeight);
  for (int delay = 0; delay <= 400; delay += 10) {
    const Round round = endEarly(file, GetParam(), microseconds(delay));
    EXPECT_EQ(round.result, 0) << delay << " µs";
    EXPECT_TRUE(round.ended) << delay << " µs";
    EXPECT_LT(round.writtenPixels, size_t{kWidth} * kHeight / 2) << delay << " µs";
  }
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
