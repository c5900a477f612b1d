// Bounded reads from memory and files, and the conversions between field types.
#include "dng/base/stream.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <cmath>

#include "support/dng_builder.h"
#include "support/dng_errors.h"
#include "support/log_capture.h"
#include "support/pictures.h"
#include "support/replaced_file.h"

namespace nalvo::dng {
namespace {

using namespace test;
using testing::ElementsAre;

// Checks reads through a stream over memory, a path or an open descriptor, which must behave
// alike. A caller places the cursor through mPosition and picks the byte order before reading. A
// read that would pass the end throws and leaves the cursor where it was, so the stream can be
// used again. The getters by tag type convert between field types, with rounding and saturation.
TEST(Stream, FileAndBufferGiveTheSameValuesAcrossWindows) {
  const Bytes data = randomBytes(10000);
  const TempFile file(data);
  const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  for (NalvoDngStream stream :
       {NalvoDngStream(data.data(), data.size()), NalvoDngStream(file.path()),
        NalvoDngStream::ofOpenFile(descriptor)}) {
    // The offsets sit around multiples of 4096: the two bytes at 4094 end on the boundary, while
    // the four bytes there and at 8189 straddle one. Going from 8189 back to 3 checks a backward
    // move, and four bytes at 9996 end exactly with the data.
    for (const size_t at : {0, 4094, 4096, 8189, 3, 9996}) {
      stream.mPosition = at;
      stream.setLittleEndian();
      EXPECT_EQ(stream.get_NMUINT16(), data[at] | data[at + 1] << 8);
      stream.mPosition = at;
      stream.setBigEndian();
      EXPECT_EQ(stream.get_NMUINT32(),
                uint32_t{data[at]} << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3]);
    }
    // The copy has a cursor of its own: the last read left the original at 9996 + 4 = 10000, and
    // it must still be there after the copy has read elsewhere.
    NalvoDngStream copy(&stream);
    copy.mPosition = 1;
    Bytes scratch;
    EXPECT_TRUE(bytesMatch(copy.getView(9000, scratch), ByteSpan(data).subspan(1, 9000)));
    EXPECT_EQ(stream.getPosition(), 10000U);
  }
  close(descriptor);
}

// A stream over a file, and each new cursor over it, reads the file that was opened, whatever is
// renamed over its name, and outlives the descriptor that it was made from.
TEST(Stream, KeepsReadingTheFileThatWasOpened) {
  const Bytes data = randomBytes(5000);
  const TempFile file(data);
  const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  NalvoDngStream streams[] = {NalvoDngStream(file.path()), NalvoDngStream::ofOpenFile(descriptor)};
  close(descriptor);
  // The new file has another length, so a size of 5000 below shows that the old file is still the
  // one being read.
  replaceByRename(file.path(), randomBytes(7000));
  for (NalvoDngStream& stream : streams) {
    // Both settings differ from the state of a new stream, so the cursor from rewound() must show
    // that it starts at 0 and little-endian instead of inheriting them.
    stream.mPosition = 4000;
    stream.setBigEndian();
    NalvoDngStream cursor = stream.rewound();
    EXPECT_TRUE(cursor.readsFile());
    EXPECT_EQ(std::tuple(cursor.mBufferSize, cursor.mPosition, cursor.isLittleEndian()),
              std::tuple(5000U, 0U, true));
    EXPECT_THAT(cursor.getBlock(5000), testing::ElementsAreArray(data));
  }
}

TEST(Stream, RefusesToPassTheEndAndStaysUsable) {
  const Bytes data{1, 2, 3, 4, 5};
  NalvoDngStream stream(data.data(), data.size());
  LogCapture log;
  stream.mPosition = 2;
  EXPECT_EQ(errorOf([&] { stream.get_NMUINT32(); }), DngErrorCode::BadFormat);
  EXPECT_THAT(log.take(),
              ElementsAre("6 NALVODNG_N: size : 4 mPosition : 2 mBufferSize 5",
                          "6 NALVODNG_N: *** Error: File format is invalid (Stream Buffer Overflow "
                          "Error) ***\n"));
  // The failed read consumed nothing: the cursor is still at 2, with exactly three bytes left.
  EXPECT_THAT(stream.getBlock(3), ElementsAre(3, 4, 5));

  // Here position + 4 wraps round to 2, which a bounds check made on the sum would accept.
  stream.mPosition = UINT64_MAX - 1;
  EXPECT_EQ(errorOf([&] { stream.get_NMUINT32(); }), DngErrorCode::BadFormat);
  stream.mPosition = 0;
  // The size has to be compared with what is left before memory is reserved for it, or the failure
  // would be one of allocation and not BadFormat.
  EXPECT_EQ(errorOf([&] { stream.getBlock(SIZE_MAX); }), DngErrorCode::BadFormat);
}

// Constructing a stream does not throw for a bad source. The failure shows in isValid(), and again
// as BadFormat on the first read.
TEST(Stream, SourcesThatCannotBeReadAreInvalid) {
  for (NalvoDngStream stream :
       {NalvoDngStream(), NalvoDngStream(nullptr, 100),
        NalvoDngStream(std::string("/no/such/file")), NalvoDngStream(testing::TempDir()),
        NalvoDngStream::ofOpenFile(-1)}) {
    EXPECT_FALSE(stream.isValid());
    EXPECT_EQ(errorOf([&] { stream.get_NMUINT8(); }), DngErrorCode::BadFormat);
  }
}

TEST(Stream, MeasuresLargeFilesAndNoticesOneThatShrinks) {
  const TempFile file;
  // 5 GiB needs more than 32 bits for sizes and positions. The file is extended by truncate, so
  // its bytes read as zeros, hence the 0 expected near its end.
  constexpr uint64_t kSize = 5ULL << 30;
  ASSERT_EQ(truncate(file.c_str(), kSize), 0);
  NalvoDngStream stream(file.path());
  stream.mPosition = kSize - 4;
  EXPECT_EQ(stream.get_NMUINT32(), 0U);
  EXPECT_EQ(stream.getPositionInOriginalFile(), kSize);

  ASSERT_EQ(truncate(file.c_str(), 10), 0);
  // Byte 0 still exists in the ten that remain, yet the read is refused because the file no longer
  // has the length that was measured.
  stream.mPosition = 0;
  EXPECT_EQ(errorOf([&] { stream.get_NMUINT8(); }), DngErrorCode::BadFormat);
}

TEST(Stream, ConvertsBetweenFieldTypes) {
  struct Case {
    TagValue value;
    uint32_t asUnsigned;
    int32_t asSigned;
    NalvoDngUrational asUrational;
    NalvoDngSrational asSrational;
  };
  // Negative values become 0 as unsigned, and halves round away from zero, so -2.5 gives -3. A
  // fraction read as its own type keeps its terms, even 5/0, which counts as 0 elsewhere. Reals
  // get the denominator 10000 where it suits, a smaller one for 123456.7, and saturate over 1 for
  // 1e30. INT32_MIN/-2 is positive, so the unsigned form is 2^31/2. Text is not parsed as a
  // number.
  const Case cases[] = {
      {shorts({7}), 7, 7, {7, 1}, {70000, 10000}},
      {bytes({255}, TagType::SByte), 0, -1, {0, 1}, {-10000, 10000}},
      {longs({UINT32_MAX}), UINT32_MAX, INT32_MAX, {UINT32_MAX, 1}, {INT32_MAX, 1}},
      {rationals({5, 0}), 0, 0, {5, 0}, {0, 10000}},
      {srationals({-1, 2}), 0, -1, {0, 1}, {-1, 2}},
      {srationals({INT32_MIN, -2}), 1U << 30, 1 << 30, {1U << 31, 2}, {INT32_MIN, -2}},
      {floats({0.5F}), 1, 1, {5000, 10000}, {5000, 10000}},
      {doubles({-2.5}), 0, -3, {0, 1}, {-25000, 10000}},
      {doubles({123456.7}), 123457, 123457, {1234567, 10}, {1234567, 10}},
      {doubles({1e30}), UINT32_MAX, INT32_MAX, {UINT32_MAX, 1}, {INT32_MAX, 1}},
      {doubles({NAN}), 0, 0, {0, 1}, {0, 1}},
      {ascii("12"), 0, 0, {0, 1}, {0, 10000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    // Reading moves the cursor, so each conversion starts on a new stream.
    const auto stream = [&] { return NalvoDngStream(c.value.data.data(), c.value.data.size()); };
    EXPECT_EQ(stream().getTagValue_NMUINT32(c.value.type), c.asUnsigned);
    EXPECT_EQ(stream().getTagValue_NMINT32(c.value.type), c.asSigned);
    EXPECT_EQ(stream().getTagValue_urational(c.value.type), c.asUrational);
    EXPECT_EQ(stream().getTagValue_srational(c.value.type), c.asSrational);
  }
}

}  // namespace
}  // namespace nalvo::dng
