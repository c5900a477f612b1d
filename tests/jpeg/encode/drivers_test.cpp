// Every road to a stream gives the same bytes, and every failure is reported and leaves one block.
#include <gtest/gtest.h>

#include <thread>

#include "jpeg/encode/drivers/drivers.h"
#include "support/allocation_failure.h"
#include "support/encode_fixtures.h"

namespace nalvo::test {
namespace {

using namespace encode;

// Runs the encoder's entry points over the same pictures and demands identical streams from one
// thread, from parallel bands, and for files, blocks and callbacks. The output of encodeJpeg
// serves as the reference, and decodeStrictly checks that streams are well formed or give equal
// pixels. Failing calls are checked through their result and the error code left in the picture.
// Many tests pair a low height with one of 512 or more, so that both the plain and the banded path
// are run.
constexpr auto kFileEntries = {NALVODRUV_EncodeJpegToFile, NALVODRUV_PEncodeJpegToFile};
constexpr auto kBlockEntries = {NALVODRUV_EncodeJpegToBuffer, NALVODRUV_PEncodeJpegToBuffer};

// The picture is taken by value, so an error code set by this encode stays in the copy and does
// not reach the caller's picture.
Bytes parallelFile(RawInfo raw, int32_t quality = 90) {
  return intoFile(
      [&](const char* path) { return NALVODRUV_PEncodeJpegToFile(&raw, path, quality); });
}

TEST(ParallelEncoders, EqualOneThreadForEveryLayout) {
  // Both kinds of restart interval, and a last band of 64, 65 and 2 rows.
  for (const auto& [width, height] : {std::pair{64, 512}, {37, 577}, {1, 578}}) {
    for (const int32_t type : kEncodableTypes) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << " type " << type);
      RawPicture picture(type, width, height);
      const Bytes standard = encodeJpeg(picture, 100);
      EXPECT_NO_THROW(decodeStrictly(standard));
      EXPECT_TRUE(bytesMatch(encodeJpegInParallel(picture, 100), standard));
      EXPECT_TRUE(bytesMatch(parallelFile(picture, 100), standard));

      picture.optimalHuffman = 1;
      const Bytes optimal = encodeJpeg(picture, 100);
      // The optimal stream has to be smaller, or the comparisons below could not tell which tables
      // the parallel encoders used.
      EXPECT_LT(optimal.size(), standard.size());
      // For these two layouts the parallel encoders ignore the request for optimal tables and must
      // give the standard stream byte for byte.
      const bool keepsStandardTables = type == NALVO_COLOR_NV12 || type == NALVO_COLOR_NV21;
      EXPECT_TRUE(
          bytesMatch(encodeJpegInParallel(picture, 100), keepsStandardTables ? standard : optimal));
      EXPECT_TRUE(bytesMatch(parallelFile(picture, 100), keepsStandardTables ? standard : optimal));
    }
  }
}

// Optimal tables and progressive scans change how coefficients are stored, not their values, so
// the decoded pixels must stay equal. The height of 519 also lets the last check compare the
// parallel entry with the plain one for a progressive request.
TEST(EncodeDrivers, EveryCodingDecodesToTheSamePixels) {
  for (const int32_t type : kEncodableTypes) {
    RawPicture picture(type, 41, 519);
    const Bytes expected = decodeStrictly(encodeJpeg(picture));
    picture.optimalHuffman = 1;
    EXPECT_EQ(decodeStrictly(encodeJpeg(picture)), expected) << type;
    picture.progressive = 1;
    EXPECT_EQ(decodeStrictly(encodeJpeg(picture)), expected) << type;
    EXPECT_EQ(parallelFile(picture), encodeJpeg(picture)) << type;
  }
}

// Widths and heights of one pixel and just past a block, where edges are filled and groups split.
TEST(EncodeDrivers, TinyPicturesOfEveryLayoutAndCodingDecodeCleanly) {
  constexpr std::pair<int32_t, int32_t> kSizes[] = {{1, 1}, {2, 1}, {1, 17}, {3, 2}, {17, 9}};
  for (const auto& [width, height] : kSizes) {
    for (const int32_t type : kEncodableTypes) {
      // 0 stands for the standard tables, 1 for optimal ones and 2 for progressive.
      for (const int coding : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message()
                     << width << "x" << height << " type " << type << " coding " << coding);
        RawPicture picture(type, width, height);
        picture.optimalHuffman = coding == 1;
        picture.progressive = coding == 2;
        const Bytes jpeg = encodeJpeg(picture, 100);
        ASSERT_FALSE(jpeg.empty());
        EXPECT_NO_THROW(decodeStrictly(jpeg));
      }
    }
  }
}

TEST(EncodeDrivers, EveryDestinationGetsTheSameStream) {
  RawPicture picture(NALVO_COLOR_YUV444, 400, 400);
  const Bytes expected = encodeJpeg(picture, 100);
  // The stream must outgrow the staging buffer, or it could be written in one piece at the end and
  // the flushes in between would go untested.
  ASSERT_GT(std::ssize(expected), kStagingBytes);
  // This entry reads a negative quality as the best one, so -5 has to match the stream of quality
  // 100.
  EXPECT_EQ(intoFile([&](const char* path) { return ruv_enc_jpeg_to_file(&picture, path, -5); }),
            expected);

  // The remaining forms pass over these requests.
  picture.progressive = picture.optimalHuffman = 1;
  Bytes streamed;
  // The callback's context is null here, and the call must come back as failed.
  EXPECT_FALSE(ruv_enc_jpeg_to_stream(&picture, appendToBytes, 100, nullptr));
  EXPECT_TRUE(ruv_enc_jpeg_to_stream(&picture, appendToBytes, 100, &streamed));
  EXPECT_EQ(streamed, expected);
  EXPECT_EQ(expected, intoFile([&](const char* path) {
              EncDest dest = EncDest::toFile(std::fopen(path, "wb"));
              return ruv_enc_jpeg_to_file_full_buffer(&picture, &dest, 100);
            }));
  // Pointer and capacity are copied back whatever the result, because the encoder may have put
  // another block into dest, and intoBlock has to go on with that one.
  EXPECT_EQ(expected, intoBlock([&](uint8_t** block, int64_t* capacity) {
              EncDest dest = EncDest::toMemory(*block, *capacity);
              const int result = ruv_enc_jpeg_to_buffer_full_buffer(&picture, &dest, 100);
              *block = dest.buffer;
              *capacity = dest.capacity;
              return result;
            }));
}

// With one thread -5 is raised to 1, while the parallel entry takes it as 100. A quality of 0
// means 1 to both the parallel entry and this comparison.
TEST(EncodeDrivers, ANegativeQualityIsWorstAloneAndBestInParallel) {
  const RawPicture picture(NALVO_COLOR_GRAY, 8, 8);
  EXPECT_EQ(encodeJpeg(picture, -5), encodeJpeg(picture, 1));
  EXPECT_EQ(encodeJpegInParallel(picture, -5), encodeJpeg(picture, 100));
  EXPECT_EQ(encodeJpegInParallel(picture, 0), encodeJpeg(picture, 1));
}

TEST(EncodeDrivers, RefusalsGiveTheirCodes) {
  struct Refusal {
    int32_t type, width, height;
    int64_t capacity;
    int32_t error;
  };
  constexpr int32_t kUnknown = 16;
  // Heights of 300 and 600 lie on either side of the split into bands. An unknown type is named in
  // the error code below the split; above it the call still fails, but the code stays
  // NALVO_ENCODE_OK, so callers must look at the result.
  const Refusal refusals[] = {
      {NALVO_COLOR_GRAY, 50'000, 1, 1, NALVO_ENCODE_SIZE_OUT_OF_RANGE},
      {NALVO_COLOR_GRAY, 1, 65'600, 1, NALVO_ENCODE_SIZE_OUT_OF_RANGE},
      {NALVO_COLOR_GRAY, -1, 600, 1, NALVO_ENCODE_SIZE_OUT_OF_RANGE},
      {NALVO_COLOR_GRAY, 1, 300, -1, NALVO_ENCODE_NEGATIVE_CAPACITY},
      {NALVO_COLOR_GRAY, 1, 600, -1, NALVO_ENCODE_NEGATIVE_CAPACITY},
      {kUnknown, 1, 300, 1, NALVO_ENCODE_UNSUPPORTED_COLOR_TYPE},
      {kUnknown, 1, 600, 1, NALVO_ENCODE_OK},
      {NALVO_COLOR_ARGB8888, 1, 600, 1, NALVO_ENCODE_OK},  // the bands keep their error
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(&refusal - refusals);
    // 2400 bytes are just enough for 1 by 600 pixels of four bytes. The oversized pictures claim
    // far more, so they must be refused before a pixel is read.
    RawPicture picture(refusal.type, refusal.width, refusal.height, Bytes(2400));
    OutputBlock block(refusal.capacity);
    EXPECT_FALSE(NALVODRUV_PEncodeJpegToBuffer(&picture, &block.data, &block.size, 90));
    // Clearing the code here keeps the file attempt below from passing on a stale value.
    EXPECT_EQ(std::exchange(picture.error, 0), refusal.error);
    // A capacity has no meaning for a file, so these rows end with the block.
    if (refusal.capacity < 0) continue;
    const TempFile file;
    EXPECT_FALSE(NALVODRUV_PEncodeJpegToFile(&picture, file.c_str(), 90));
    EXPECT_EQ(picture.error, refusal.error);
    EXPECT_TRUE(file.read().empty());
  }
  // One column less than the refused 50,000 is still encoded.
  EXPECT_NO_THROW(decodeStrictly(encodeJpeg(RawPicture(NALVO_COLOR_I420, 49'999, 1))));
}

TEST(EncodeDrivers, MissingPlanesAreRefusedOnAnyThread) {
  const auto refuse = [] {
    RawPicture picture(NALVO_COLOR_I420, 8, 8);
    // The old pixel pointer goes into the first two planes and pixels becomes null, which leaves
    // I420 without its third plane.
    picture.planes[0] = picture.planes[1] = std::exchange(picture.pixels, nullptr);
    EXPECT_TRUE(encodeJpeg(picture).empty());
  };
  debug_DruvCodecError = 0;
  std::thread other(refuse);
  refuse();
  // Both threads may set the global code at the same time, so it is read only after the join.
  other.join();
  EXPECT_EQ(debug_DruvCodecError, NALVO_ENCODE_BAD_ARGUMENT);
}

TEST(EncodeDrivers, ANullBlockHasNoCapacity) {
  for (const int32_t height : {8, 512}) {
    RawPicture picture(NALVO_COLOR_GRAY, 8, height);
    OutputBlock block(0);
    // The size claims a megabyte that does not exist. An encoder that believed it would write
    // through a null pointer instead of allocating.
    block.size = 1 << 20;
    ASSERT_TRUE(NALVODRUV_PEncodeJpegToBuffer(&picture, &block.data, &block.size, 90));
    EXPECT_EQ(block.bytes(), encodeJpeg(picture));
  }
}

// The failed encode holds nothing of its file once it has returned.
TEST(EncodeDrivers, AFullOrMissingDiskFailsTheEncode) {
  // A small stream meets the full disk only when its file is closed.
  for (const int32_t width : {1, 200}) {
    for (const auto entry : kFileEntries) {
      // /dev/full opens but refuses the data, while the other path fails at the opening itself.
      for (const char* path : {"/dev/full", "/no/such/folder/a.jpg"}) {
        SCOPED_TRACE(testing::Message() << path << ", " << width << " wide");
        RawPicture picture(NALVO_COLOR_GRAY, width, 512);
        // A file left open by a failed encode would show up as an extra descriptor in the second
        // list.
        const std::vector<int> descriptors = openDescriptors();
        EXPECT_FALSE(entry(&picture, path, 50));
        EXPECT_EQ(picture.error, NALVO_ENCODE_FILE_FAILED);
        EXPECT_EQ(openDescriptors(), descriptors);
      }
    }
  }
}

TEST(EncodeDrivers, AnyAllocationMayFail) {
  for (const int coding : {0, 1, 2}) {
    RawPicture picture(NALVO_COLOR_RGBA8888, 24, 512);
    const Bytes standard = encodeJpeg(picture, 100);
    picture.optimalHuffman = coding == 1;
    picture.progressive = coding == 2;
    const Bytes expected = encodeJpeg(picture, 100);
    for (const auto entry : kBlockEntries) {
      // The optional lets check replace the block after a run, so that the next one starts afresh
      // and not with memory that an earlier encode left behind.
      std::optional<OutputBlock> block(std::in_place);
      const auto check = [&](int result, bool failed) {
        if (result) {  // without its statistics an encode still has the standard tables
          EXPECT_TRUE(block->bytes() == expected || (failed && block->bytes() == standard));
          EXPECT_EQ(picture.error, NALVO_ENCODE_OK);
        } else {
          EXPECT_EQ(picture.error, NALVO_ENCODE_OUT_OF_MEMORY);
        }
        // A run may fail only if an allocation was made to fail; a failure without one is a defect
        // of the encode.
        EXPECT_TRUE(result || failed);
        picture.error = 0;
        block.emplace();
      };
      // The count must pass 10, so that the test cannot succeed by hardly failing any allocation.
      EXPECT_GT(failEachAllocation([&] { return entry(&picture, &block->data, &block->size, 100); },
                                   check),
                10);
    }
  }
  RawPicture picture(NALVO_COLOR_GRAY, 8, 512);
  const Bytes expected = encodeJpeg(picture);
  const TempFile file;
  for (const auto entry : kFileEntries) {
    const auto check = [&](int result, bool failed) {
      // The path is used again for each run, so a success must also have replaced whatever an
      // earlier run left there. Optimal tables are off here, which leaves a single right answer.
      EXPECT_TRUE(result ? file.read() == expected : failed);
      EXPECT_EQ(std::exchange(picture.error, 0),
                result ? NALVO_ENCODE_OK : NALVO_ENCODE_OUT_OF_MEMORY);
    };
    failEachAllocation([&] { return entry(&picture, file.c_str(), 90); }, check);
  }
}

}  // namespace
}  // namespace nalvo::test
