// Decode jobs, their children, and the numbered handles that hand them out.
#include "core/dec_info.h"

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/status.h"
#include "nalvo/dec_handle.h"
#include "support/allocation_failure.h"
#include "support/jpeg_fixtures.h"
#include "support/pictures.h"
#include "support/replaced_file.h"

namespace nalvo::test {
namespace {

// A job over one byte of a string literal, which outlives any job, so tests may end jobs in
// whatever order they like.
DecInfoPtr makeJob() { return DecInfoPtr(NALVODRUV_CreateDecInfo(NALVO_IO_MEMORY, "x", 1, 0, 0)); }

// The iterator's own descriptor is in the count too. That cancels out as long as two counts are
// compared with each other.
ptrdiff_t openFileCount() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

TEST(DecInfo, ChildrenAndParentsEndInAnyOrder) {
  DecInfoPtr parent = makeJob();
  std::vector<DecInfoPtr> children;
  // Runs one past the limit on purpose, so the last child finds every slot taken.
  for (int i = 0; i <= NALVO_MAX_CHILDREN; ++i) {
    adoptChild(*parent, *children.emplace_back(makeJob()));
  }

  children.pop_back();  // It had no slot, and must not clear another's.
  EXPECT_EQ(parent->family.children[0], children[0].get());
  // An ending child clears its own slot, or the parent's later cancel would reach a freed job.
  children[5].reset();
  EXPECT_EQ(parent->family.children[5], nullptr);

  cancelJob(*parent);
  EXPECT_TRUE(isCancelled(*children[31]));
  // Slot 5 is the only free one. A child adopted after the cancel has to take the cancel on, or it
  // would go on decoding for a stopped parent.
  adoptChild(*parent, *children.emplace_back(makeJob()));
  EXPECT_TRUE(isCancelled(*children.back()));

  adoptChild(*parent, *children.emplace_back(makeJob()));  // No slot, and it outlives its parent.
  parent.reset();
  // The parent's end clears the children's pointers back to it. They live on in `children` and end
  // later, when a stale pointer would lead to freed memory.
  EXPECT_EQ(children[0]->family.parent, nullptr);
}

TEST(DecInfo, ProgressIsReportedOnEveryThirdCallAndCanAbort) {
  std::vector<uint32_t> percents;
  const DecInfoPtr job = makeJob();
  job->outputHeight = 20;
  // Released because the job takes the record over; the test does not free it.
  job->progress = allocateRecord<ProgressInfo>().release();
  *job->progress = {&percents, [](void* context, uint32_t percent) -> int {
                      static_cast<std::vector<uint32_t>*>(context)->push_back(percent);
                      // Returning 0 at 50 percent makes checkFn return 0 as well, which is what
                      // ends the row loop below.
                      return percent < 50;
                    }};
  uint32_t row = 1;
  while (job->checkFn(job.get(), row)) ++row;
  // With 20 rows, the reports come at rows 4, 7 and 10: 4 * 100 / 20 = 20, then 35 and 50.
  EXPECT_THAT(percents, testing::ElementsAre(20, 35, 50));
}

TEST(DecInfo, ProgressGoesOnAfterDecodesOnSeveralThreads) {
  // The call counter is shared by every job, so concurrent decodes can push it past the report.
  std::atomic<int> reports = 0;
  std::vector<DecInfoPtr> jobs;
  for (int i = 0; i < 4; ++i) {
    DecInfo& job = *jobs.emplace_back(makeJob());
    job.progress = allocateRecord<ProgressInfo>().release();
    *job.progress = {&reports, [](void* context, uint32_t) -> int {
                       // The result is above 0 on each call, so no job is aborted and the counter
                       // keeps moving.
                       return ++*static_cast<std::atomic<int>*>(context) > 0;
                     }};
  }
  {
    // The threads join where this block closes, so `before` is read once no decode can report any
    // more.
    std::vector<std::jthread> decodes;
    for (const DecInfoPtr& job : jobs) {
      decodes.emplace_back([&job] {
        for (uint32_t row = 0; row < 100'000; ++row) job->checkFn(job.get(), row);
      });
    }
  }
  const int before = reports;
  // Three calls in a row hold exactly one report, wherever the threads left the shared counter. A
  // counter that had run past its reporting value for good would give none.
  for (int call = 0; call < 3; ++call) jobs[0]->checkFn(jobs[0].get(), 0);
  EXPECT_EQ(reports, before + 1);
}

TEST(DecInfo, FailingAllocationsLeaveNothingBehind) {
  const TempFile file(randomBytes(100));
  const ptrdiff_t filesBefore = openFileCount();
  failEachAllocation(
      [&] { return DecInfoPtr(NALVODRUV_CreateDecInfo(NALVO_IO_PATH, file.c_str(), 0, 0, 0)); },
      [](const DecInfoPtr& job, bool failed) {
        // The job is null exactly when an allocation was made to fail, and the last error has to
        // agree both ways.
        EXPECT_EQ(job == nullptr, failed);
        EXPECT_EQ(lastError(), failed ? ErrorCode::OutOfMemory : ErrorCode::None);
      });
  // A creation that fails after opening the file must close it again; one leaked descriptor would
  // raise the count.
  EXPECT_EQ(openFileCount(), filesBefore);

  // A job over its own buffer frees it, even when it keeps a region map for children to share.
  DecInfo* job = NALVODRUV_CreateDecInfo(NALVO_IO_OWNED_MEMORY, NALVODRUV_OsMalloc(8), 8, 0, 0);
  job->jpeg.regionMap = allocateRecord<uint32_t>().release();
  EXPECT_EQ(NALVODRUV_DestroyDecInfo(job), 1);
}

TEST(DecHandle, ProbesItsSourceAndClosesItExactlyOnce) {
  const Bytes png = encodePng(makeScene(7, 5), 7, 5);
  const TempFile file(png);
  const ptrdiff_t filesBefore = openFileCount();
  for (const bool fromPath : {true, false}) {
    const auto open = [&] {
      return fromPath ? NALVODRUV_OpenDecHandle(file.c_str(), 0, NALVO_IO_PATH)
                      : NALVODRUV_OpenDecHandle(png.data(), png.size(), NALVO_IO_MEMORY);
    };
    // A handle closed before a job is asked of it must release its source as well.
    EXPECT_EQ(NALVODRUV_CloseDecHandle(open()), 1);

    const int32_t handle = open();
    EXPECT_EQ(NALVODRUV_GetDecInfoFromHandle(handle)->imageWidth, 7u);
    const DecInfo* job = NALVODRUV_SetDecInfoFromHandle(handle, NALVO_COLOR_NV21);
    char signature[4] = {};
    // The probe has already read the header for the width, yet this read starts at the file's
    // first byte. The fourth byte of `signature` stays 0 and ends the string.
    EXPECT_EQ(NALVODRUV_Read_IO(job->io, signature, 3), 3);
    EXPECT_STREQ(signature, "\x89PN");
    EXPECT_EQ(colorTypeOf(*job), ColorType::Nv21);
    EXPECT_EQ(ruv_dec_handle_get_struct(handle)->imageType, NALVO_IMAGE_PNG);
    EXPECT_EQ(NALVODRUV_CloseDecHandle(handle), 1);
    // The number is no longer in use, so the second close reports 0 and closes nothing.
    EXPECT_EQ(NALVODRUV_CloseDecHandle(handle), 0);

    failEachAllocation(
        [&] {
          // When the open itself fails, `opened` is 0, which is no handle: the next call gives
          // null and the close gives 0, so neither needs a guard.
          const int32_t opened = open();
          const bool ready = NALVODRUV_SetDecInfoFromHandle(opened, 0) != nullptr;
          NALVODRUV_CloseDecHandle(opened);
          return ready;
        },
        [](bool ready, bool failed) { EXPECT_TRUE(ready || failed); });
  }
  EXPECT_EQ(openFileCount(), filesBefore);
}

// Each decode of a handle made from a path reads the file that it opened, on every thread, even
// after another picture was renamed over the path.
TEST(DecHandle, DecodesTheFileThatItOpenedAfterARename) {
  constexpr uint32_t kWidth = 1031, kHeight = 1459;
  const Bytes jpeg = makeJpeg(kWidth, kHeight);
  const Bytes expected = decodeJpeg(jpeg, {kWidth, kHeight}).value();
  // One picture of the same size with other content, one larger and one smaller, so a decode that
  // read the new file would differ in pixels or in dimensions.
  const Bytes replacements[] = {makeNoiseJpeg(kWidth, kHeight), makeJpeg(kWidth * 2, kHeight + 300),
                                makeJpeg(kWidth / 2, kHeight / 3)};
  for (const Bytes& replacement : replacements) {
    const TempFile file(jpeg);
    const int32_t handle = NALVODRUV_OpenDecHandle(file.c_str(), 0, NALVO_IO_PATH);
    for (int decode = 0; decode < 2; ++decode) {
      SCOPED_TRACE(testing::Message()
                   << "replacement " << (&replacement - replacements) << ", decode " << decode);
      // The first decode runs before the rename and the second after it, both through the one
      // handle.
      if (decode == 1) replaceByRename(file.path(), replacement);
      DecInfo* job = NALVODRUV_SetDecInfoFromHandle(handle, NALVO_COLOR_RGBA8888);
      ASSERT_NE(job, nullptr);
      Bytes pixels(expected.size(), 0x5A);
      // A decode may report failure here. What is ruled out is one that succeeds with pixels other
      // than the first file's; the 0x5A fill makes rows left unwritten show up.
      if (NALVODRUV_PDecodeJPEG(job, pixels.data(), kWidth, kHeight, 1)) {
        EXPECT_TRUE(bytesMatch(pixels, expected));
      }
    }
    EXPECT_EQ(NALVODRUV_CloseDecHandle(handle), 1);
  }
}

TEST(DecHandle, FreesAStreamThatBecameMemory) {
  const int32_t handle = NALVODRUV_OpenDecHandle("x", 1, NALVO_IO_MEMORY);
  // Changes only the handle's record, from which the next job's source takes its kind.
  ruv_dec_handle_get_struct(handle)->kind = NALVO_IO_STREAM;
  for (int decodes = 0; decodes < 2; ++decodes) {
    IOHandle* io = NALVODRUV_SetDecInfoFromHandle(handle, 0)->io;
    // Still a stream on the second pass, although the first job's source was turned into owned
    // memory: that change stays with the job and does not reach the record.
    EXPECT_EQ(kindOf(*io), IOKind::Stream);
    io->kind = NALVO_IO_OWNED_MEMORY;
    // Each pass leaves a block that the handle has to free: the first when its job is replaced,
    // the second at the close.
    io->source = NALVODRUV_OsMalloc(1);
  }
  EXPECT_EQ(NALVODRUV_CloseDecHandle(handle), 1);
}

TEST(DecHandle, NumbersAreTheLowestFreeOnes) {
  EXPECT_EQ(ruv_dec_handle_open("x", -1, NALVO_IO_MEMORY), 0);
  EXPECT_EQ(ruv_dec_handle_open("/no/such/file", 0, NALVO_IO_PATH), 0);
  // Starting at 1 shows that the two failed opens above used up no number. It also needs every
  // earlier test to have closed its handles.
  for (int32_t number = 1; number <= 255; ++number) ASSERT_EQ(ruv_dec_handle_create(), number);
  EXPECT_EQ(ruv_dec_handle_create(), 0);
  EXPECT_EQ(NALVODRUV_SetDecInfoFromHandle(7, 0), nullptr);  // A bare record has no job.

  int32_t created = 0;
  // Frees a number in the middle of a full table, so the next create can only return 7.
  EXPECT_EQ(__ruv_dec_handle_contorl(7, nullptr, nullptr, RUV_HANDLE_DESTROY), 1);
  EXPECT_EQ(__ruv_dec_handle_contorl(0, &created, nullptr, RUV_HANDLE_CREATE), 1);
  EXPECT_EQ(created, 7);
  for (int32_t number = 0; number <= 256; ++number) {
    // Numbers 0 and 256 lie just outside the range and give 0. The loop also empties the table for
    // later tests.
    EXPECT_EQ(NALVODRUV_CloseDecHandle(number), number >= 1 && number <= 255);
  }
}

}  // namespace
}  // namespace nalvo::test
