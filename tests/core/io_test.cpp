// Byte sources behave alike whatever their kind, and the reader never promises bytes it lacks.
#include "core/io.h"

#include <gmock/gmock.h>

#include "core/status.h"
#include "core/stream_reader.h"
#include "support/pictures.h"
#include "support/sources.h"

namespace nalvo::test {
namespace {

// Runs the byte-source layer over 50'000 random bytes for each kind of source, then over bad
// sources, a failing stream and sizes that overflow. A handle keeps its position between calls, so
// the steps within a test build on one another, and a refused call must leave that position
// usable.
class EverySource : public testing::TestWithParam<SourceKind> {
 protected:
  const Bytes bytes_ = randomBytes(50'000);
  // Built from bytes_, so it must stay declared after it.
  const Source source_{bytes_, GetParam()};
};

INSTANTIATE_TEST_SUITE_P(, EverySource, testing::ValuesIn(kAllSourceKinds));

TEST_P(EverySource, SeeksAndReads) {
  const struct {
    int64_t offset;
    int whence;
    int64_t result;
  } seeks[] = {{100, SEEK_SET, 100},    {20'000, SEEK_CUR, 20'101}, {-1, SEEK_SET, -1},
               {-30'000, SEEK_CUR, -1}, {-10, SEEK_END, 49'990},    {-50, SEEK_CUR, 49'941},
               {-50'001, SEEK_END, -1}, {-100, SEEK_END, 49'900},   {0, SEEK_SET, 0}};
  IOHandle* io = source_.io();
  EXPECT_EQ(io->size, 50'000);
  for (const auto& seek : seeks) {
    // Each read moves one byte on, so the second seek starts at 101 and ends at 20'101. A refused
    // seek leaves the position alone, which is why it is noted before the seek.
    const int64_t expected = seek.result < 0 ? io->position : seek.result;
    EXPECT_EQ(NALVODRUV_Seek_IO(io, seek.offset, seek.whence), seek.result);
    uint8_t byte = 0;
    ASSERT_EQ(NALVODRUV_Read_IO(io, &byte, 1), 1);
    EXPECT_EQ(byte, bytes_[expected]);
    EXPECT_EQ(io->position, expected + 1);
  }

  uint8_t tail[8];
  ASSERT_EQ(NALVODRUV_Seek_IO(io, -4, SEEK_END), 49'996);
  EXPECT_EQ(readFully(*io, tail, sizeof tail), 4u);
  EXPECT_EQ(NALVODRUV_Read_IO(io, tail, sizeof tail), 0);
}

TEST_P(EverySource, ReaderDeliversExactlyTheSource) {
  ScopedReader reader;
  ASSERT_TRUE(reader.open(*source_.io()));
  EXPECT_EQ(DRUVJ_CheckBuffer(&reader, kWindowSize + 1), FillResult::Failed);
  EXPECT_EQ(DRUVJ_CheckBuffer(&reader, -1), FillResult::Failed);

  const auto expectNext = [&](int32_t count) {
    const ByteSpan expected = ByteSpan(bytes_).subspan(reader.position(), count);
    ASSERT_NE(DRUVJ_CheckBuffer(&reader, count), FillResult::Failed);
    // The second check proves that the first one brought the bytes in without consuming them.
    EXPECT_EQ(DRUVJ_CheckBuffer(&reader, count), FillResult::AlreadyThere);
    EXPECT_TRUE(bytesMatch({reader.take(count), expected.size()}, expected));
  };
  expectNext(100);
  expectNext(kWindowSize);
  // More than twice the window of 16'384, so the window alone cannot serve the skip. 100 + 16'384
  // + 33'000 + 500 leaves 16 of the 50'000 bytes, and the fill of 17 that fails must not lose
  // them.
  ASSERT_TRUE(reader.skip(33'000));
  expectNext(500);
  EXPECT_FALSE(reader.fill(17));
  expectNext(16);
  EXPECT_FALSE(reader.skip(1));
}

TEST(Source, RefusalsSayWhy) {
  const struct {
    uint32_t kind;
    const char* source;
    ErrorCode error;
  } cases[] = {{NALVO_IO_PATH, "/", ErrorCode::CannotOpen},
               {NALVO_IO_PATH, "/no/such/file", ErrorCode::CannotOpen},
               {NALVO_IO_FILE, nullptr, ErrorCode::CannotOpen},
               {NALVO_IO_MEMORY, "x", ErrorCode::EmptySource},
               {NALVO_IO_STREAM, "x", ErrorCode::SourceKind},
               {3, "x", ErrorCode::SourceKind}};
  for (const auto& c : cases) {
    EXPECT_EQ(NALVODRUV_CreateDecInfo(c.kind, c.source, 0, 0, 0), nullptr);
    EXPECT_EQ(lastError(), c.error);
  }
  EXPECT_EQ(NALVODRUV_OpenFile("/"), NALVO_INVALID_FILE);
}

TEST(Source, HugeCountsAndFailingStreamsDoNotMoveThePositionWildly) {
  const Source source(randomBytes(10));
  uint8_t* inPlace = nullptr;
  NALVODRUV_Seek_IO(source.io(), 6, SEEK_SET);
  // Four of the ten bytes remain after offset 6, and the pointer leads into the source itself,
  // with no copy.
  EXPECT_EQ(NALVODRUV_Read_IO2(source.io(), &inPlace, SIZE_MAX), 4);
  EXPECT_EQ(inPlace, static_cast<uint8_t*>(source.io()->source) + 6);
  // 10 + INT64_MAX would overflow; the position stays at the end.
  EXPECT_EQ(NALVODRUV_Seek_IO(source.io(), INT64_MAX, SEEK_CUR), 10);

  const IOHandlePtr stream(NALVODRUV_Open_Stream(
      nullptr, [](void*, void*, size_t) { return -7; }, nullptr, nullptr, 10));
  uint8_t byte = 0;
  EXPECT_EQ(NALVODRUV_Read_IO(stream.get(), &byte, 1), -7);
  EXPECT_EQ(NALVODRUV_Seek_IO(stream.get(), 5, SEEK_SET), 0);  // It cannot rewind.
  EXPECT_EQ(stream->position, 0);
}

TEST(Memory, SizesThatWrapAreRefused) {
  Buffer<uint32_t> buffer;
  // 2^62 fits in 64 bits, but at four bytes for each uint32_t it makes 2^64, which wraps to 0. A
  // failure on the way sticks: -1 times 0 and 3 - 4 + 2 are refused though they would end at 0 and
  // 1.
  EXPECT_FALSE(buffer.allocate(CheckedSize(1ull << 31) * (1ull << 31)));
  EXPECT_FALSE(buffer.allocate(CheckedSize(-1) * 0));
  EXPECT_FALSE(buffer.allocate(CheckedSize(3) - 4 + 2));
  EXPECT_EQ(DRUV_FakeMalloc(nullptr, UINT32_MAX - 46), nullptr);
  for (const uint32_t size : {0, 1, 1000}) {
    void* block = DRUV_FakeMalloc(nullptr, size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    NALVODRUV_OsMemset(block, 0, size);
    DRUV_FakeFree(block);
  }
}

}  // namespace
}  // namespace nalvo::test
