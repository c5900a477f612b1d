// Ending a decode handle in the first moments of a decode, as a gallery does when the user flicks
// past a picture that has only begun to load.
#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>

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
constexpr size_t kRowBytes = size_t{kWidth} * 4;

// The decode's output in pages of their own that no one has touched, so that which of them the
// kernel has made resident tells, without reading them, which rows the decode has begun to write.
class Output {
 public:
  Output()
      : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))),
        bytes_(kRowBytes * kHeight),
        pixels_(mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
    EXPECT_NE(pixels_, MAP_FAILED);
    madvise(pixels_, bytes_, MADV_NOHUGEPAGE);  // a huge page would stand for many rows at once
  }
  ~Output() { munmap(pixels_, bytes_); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  uint8_t* data() const { return static_cast<uint8_t*>(pixels_); }

  // Rows with a page that no write has reached yet.
  uint32_t unwrittenRows() const {
    std::vector<unsigned char> resident((bytes_ + page_ - 1) / page_);
    if (mincore(pixels_, bytes_, resident.data()) != 0) return 0;
    uint32_t rows = 0;
    for (size_t row = 0; row < kHeight; ++row) {
      for (size_t page = row * kRowBytes / page_; page <= ((row + 1) * kRowBytes - 1) / page_;
           ++page) {
        if ((resident[page] & 1) == 0) {
          ++rows;
          break;
        }
      }
    }
    return rows;
  }

  // Pixels whose alpha was written; the decode writes every alpha as 255. Only once it returned.
  size_t writtenPixels() const {
    size_t written = 0;
    for (size_t alpha = 3; alpha < bytes_; alpha += 4) written += data()[alpha] != 0 ? 1 : 0;
    return written;
  }

 private:
  size_t page_, bytes_;
  void* pixels_;
};

struct Round {
  int result = -1;
  bool ended = false;
  // Rows the decode had yet to write when a watcher saw the end's stop land; none when the decode
  // returned before the watcher saw it.
  std::optional<uint32_t> unwrittenAtStop;
  size_t writtenPixels = 0;
};

// One decode of a new handle on this thread, and its end on another: `delay` after the decode
// begins, or with no delay just before the decode is called, once the end's stop has landed. A
// third thread watches the job for the stop while this one holds the job for the decode.
Round endEarly(const Bytes& file, bool parallel, std::optional<microseconds> delay) {
  api::OpenedImage image;
  EXPECT_EQ(image.open({file.data(), static_cast<uint32_t>(file.size())}, NALVO_COLOR_RGBA8888,
                       NALVO_OPTION_HANDLE),
            api::OpenedImage::Result::Opened);
  DecInfo* job = publishJob(nullptr, image, {});
  const Output pixels;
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
            round.unwrittenAtStop = pixels.unwrittenRows();
            return;
          }
        }
      });
      start.arrive_and_wait();
      while (!delay && !isCancelled(*job)) std::this_thread::yield();
      round.result = parallel ? NALVODRUV_PDecodeJPEG(job, pixels.data(), kWidth, kHeight, 1)
                              : NALVODRUV_DecodeJPEG(job, pixels.data(), kWidth, kHeight);
      returned.store(true);
    }
  }
  round.writtenPixels = pixels.writtenPixels();
  return round;
}

class EarlyEnd : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(OnOneThreadAndInParallel, EarlyEnd, testing::Bool());

// However early it comes, the end stops the decode, which fails. A round is judged by the rows
// that were still to be written when the stop landed. A band writes its rows in order, looks at the
// stop before each block row that it decodes, and holds at most one block row decoded ahead; the
// bands here are 64 rows or more. So with more rows to go than two 16-row block rows for each band,
// some band had a look still to come, and the decode had to fail. An end lost at a decode's start
// let such decodes succeed. Rounds whose stop landed later show nothing.
TEST_P(EarlyEnd, StopsTheDecodeThatHasJustBegun) {
  constexpr uint32_t kMostBands = kHeight / 64, kRowsToJudge = kMostBands * 2 * 16;
  const Bytes file = makeJpeg(kWidth, kHeight);
  const Round first = endEarly(file, GetParam(), std::nullopt);
  EXPECT_EQ(first.result, 0);
  EXPECT_TRUE(first.ended);
  EXPECT_EQ(first.writtenPixels, 0U) << "the end waited for the decode";
  std::vector<std::pair<int, uint32_t>> succeeded;
  for (int delay = 0; delay <= 400; delay += 10) {
    const Round round = endEarly(file, GetParam(), microseconds(delay));
    EXPECT_TRUE(round.ended) << delay << " µs";
    if (round.result != 0 && round.unwrittenAtStop.value_or(0) > kRowsToJudge) {
      succeeded.emplace_back(delay, *round.unwrittenAtStop);
    }
  }
  EXPECT_THAT(succeeded, testing::IsEmpty())
      << "decodes that succeeded though their end came with rows to go, by µs and rows";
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
