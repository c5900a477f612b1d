// The image utility functions, against the transforms and the codec API that they stand on.
#include "nalvo/image_util.h"

#include <gmock/gmock.h>

#include "nalvo/transform.h"
#include "support/allocation_failure.h"
#include "support/encode_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/log_capture.h"

namespace nalvo::test {
namespace {

// Compares the utility functions with the same work done step by step: rotate or resize with the
// transforms, then encode with encodeJpeg. The helpers turned and scaled run the block form and
// the file form, demand equal bytes and hand back one stream, which is empty when the encode was
// refused. Further tests cover decoding from memory or a path, reading the orientation, failing
// allocations and encodes queued on a thread pool.
constexpr int32_t kWidth = 48, kHeight = 32;

Bytes turned(const RawPicture& picture, int32_t degrees) {
  const Bytes jpeg = intoBlock([&](uint8_t** block, int64_t* size) {
    return encodeJPEGToBuffer2(picture.pixels, picture.width, picture.height, picture.colorType,
                               block, size, 90, degrees);
  });
  EXPECT_EQ(jpeg, intoFile([&](const char* path) {
              return encodeJPEGToFile2(picture.pixels, picture.width, picture.height,
                                       picture.colorType, path, 90, degrees);
            }));
  return jpeg;
}

// The source size is fixed at kWidth by kHeight and not read from the picture, so callers must
// pass a picture of just that size.
Bytes scaled(const RawPicture& picture, int32_t width, int32_t height) {
  const Bytes jpeg = intoBlock([&](uint8_t** block, int64_t* size) {
    return encodeScaledJPEGToBuffer(picture.pixels, kWidth, kHeight, width, height,
                                    picture.colorType, block, size, 90);
  });
  EXPECT_EQ(jpeg, intoFile([&](const char* path) {
              return encodeScaledJPEGToFile(picture.pixels, kWidth, kHeight, width, height,
                                            picture.colorType, path, 90);
            }));
  return jpeg;
}

TEST(ImageUtil, DecodesFromMemoryOrAPath) {
  const Bytes jpeg = makeJpeg(kWidth, kHeight);
  const Bytes expected = decodeJpeg(jpeg, {kWidth, kHeight, NALVO_COLOR_NV21}).value();
  Bytes fromMemory(expected.size()), fromPath(expected.size());
  EXPECT_TRUE(
      decodeJPEG(jpeg.data(), jpeg.size(), fromMemory.data(), kWidth, kHeight, NALVO_COLOR_NV21));
  // A length of 0 marks the first argument as a path. The temporary file lasts until the end of
  // this statement, which covers the call.
  EXPECT_TRUE(
      decodeJPEG(TempFile(jpeg).c_str(), 0, fromPath.data(), kWidth, kHeight, NALVO_COLOR_NV21));
  EXPECT_EQ(fromMemory, expected);
  EXPECT_EQ(fromPath, expected);
  // Neither a negative length nor gray output is accepted. The buffer can be reused because its
  // contents were compared above.
  EXPECT_FALSE(decodeJPEG(jpeg.data(), -1, fromPath.data(), kWidth, kHeight, NALVO_COLOR_NV21));
  EXPECT_FALSE(
      decodeJPEG(jpeg.data(), jpeg.size(), fromPath.data(), kWidth, kHeight, NALVO_COLOR_GRAY));
}

TEST(ImageUtil, AnExifHandleGivesTheOrientation) {
  const Bytes jpeg = withExifOrientation(makeJpeg(kWidth, kHeight), 6);
  DecInfo* handle = getExif(jpeg.data(), jpeg.size());
  ASSERT_NE(handle, nullptr);
  ExifInfo* exif = DRUVJ_CreatExifInfo(handle);
  // Null is tested in the same expression, so a missing result fails the check without being read
  // through.
  EXPECT_TRUE(exif != nullptr && exif->orientation == 6);
  // The information is released separately from the handle, and before it.
  DRUVJ_DestroyExifInfo(exif);
  EXPECT_TRUE(destroyExif(handle));
  const Bytes png = encodePng(makeScene(8, 8), 8, 8);
  // A PNG gives no handle that could be destroyed, which shows as a false result.
  EXPECT_FALSE(destroyExif(getExif(png.data(), png.size())));
}

TEST(ImageUtil, EncodesATurnedCopy) {
  for (const int32_t type : {NALVO_COLOR_RGBA8888, NALVO_COLOR_I420, NALVO_COLOR_NV21}) {
    const RawPicture picture(type, kWidth, kHeight);
    for (const int32_t degrees : {0, 45, 90, 180, 270}) {
      RawPicture expected(type, kWidth, kHeight);
      // The rotation works in place and takes the size before the turn, so width and height are
      // swapped only afterwards. That applies to 90 and 270, as 270 % 180 = 90; for 45 the size
      // stays, and the result must match whatever nalvo_rotate does with such an angle.
      nalvo_rotate(expected.pixels, kWidth, kHeight, type, degrees);
      if (degrees % 180 == 90) std::swap(expected.width, expected.height);
      // The same picture serves all five angles, so an encode that turned the caller's pixels and
      // not a copy would spoil the next comparison.
      EXPECT_EQ(turned(picture, degrees), encodeJpeg(expected)) << type << " " << degrees;
    }
  }
  const RawPicture yuyv(NALVO_COLOR_YUYV, kWidth, kHeight);
  // YUYV cannot be turned, but an angle of 0 needs no turn and is encoded as usual.
  EXPECT_EQ(turned(yuyv, 0), encodeJpeg(yuyv));
  EXPECT_TRUE(turned(yuyv, 180).empty());
  EXPECT_TRUE(turned(RawPicture(NALVO_COLOR_I420, kWidth, kHeight, {}), 90).empty());
  EXPECT_TRUE(turned(RawPicture(NALVO_COLOR_I420, -kWidth, kHeight, {0}), 90).empty());
}

TEST(ImageUtil, AFailedTurnIsNeverEncoded) {
  const RawPicture picture(NALVO_COLOR_RGBA8888, kWidth, kHeight);
  const Bytes expected = turned(picture, 90);
  const TempFile file;
  failEachAllocation(
      [&] {
        return encodeJPEGToFile2(picture.pixels, kWidth, kHeight, picture.colorType, file.c_str(),
                                 90, 90);
      },
      [&](int result, bool failed) { EXPECT_TRUE(result ? file.read() == expected : failed); });
}

TEST(ImageUtil, EncodesAScaledCopy) {
  for (const int32_t type : {NALVO_COLOR_I420, NALVO_COLOR_NV21}) {
    const RawPicture picture(type, kWidth, kHeight);
    const auto resize = type == NALVO_COLOR_I420 ? nalvo_resize_yuv420 : nalvo_resize_nv21;
    // One size shrinks to odd dimensions and the other enlarges, which covers both directions and
    // chroma planes that do not halve evenly.
    for (const auto& [width, height] : {std::pair{21, 13}, {75, 101}}) {
      const RawPicture expected(type, width, height);
      resize(picture.pixels, expected.pixels, kWidth, kHeight, width, height);
      EXPECT_EQ(scaled(picture, width, height), encodeJpeg(expected));
    }
    EXPECT_EQ(scaled(picture, kWidth, kHeight), encodeJpeg(picture));
    EXPECT_TRUE(scaled(picture, 0, 13).empty());
  }
  LogCapture log;
  // NV12 is refused even where the size stays the same and nothing would need resizing.
  EXPECT_TRUE(scaled(RawPicture(NALVO_COLOR_NV12, kWidth, kHeight), kWidth, kHeight).empty());
  EXPECT_THAT(
      log.take(),
      testing::Contains("4 NX_IMAGE_UTIL: NJPEG encodeScaledJPEGToFile - not support nv12 resize"));
}

TEST(ImageUtil, QueuedEncodesAreDoneAfterTheWait) {
  const RawPicture picture(NALVO_COLOR_NV21, kWidth, 520);
  // A pool without workers must still get the queued work done by the time the wait returns.
  for (const int32_t workers : {0, 3}) {
    nx_threadpool* pool = initTask(workers);
    OutputBlock blocks[6];
    // The quality doubles as the index of the block, so no two jobs on the pool share an output.
    // The blocks must outlive the jobs, which write through these pointers.
    const auto queue = [&](int32_t quality, nx_threadpool* on) {
      return encodeJPEGToBufferAsync(picture.pixels, kWidth, 520, picture.colorType,
                                     &blocks[quality].data, &blocks[quality].size, quality, on);
    };
    for (int32_t quality = 0; quality < 6; ++quality) {
      EXPECT_EQ(queue(quality, pool), NX_THREADPOOL_QUEUED);
    }
    // Without a pool the call fails at once and must leave block 1 alone, since the job queued
    // above may be writing to it.
    EXPECT_EQ(queue(1, nullptr), NX_THREADPOOL_ERROR);
    const TempFile file;
    // The string holding the path is gone after this statement, while the job may run later, so
    // the function has to keep its own copy.
    EXPECT_EQ(encodeJPEGToFileAsync(picture.pixels, kWidth, 520, picture.colorType,
                                    std::string(file.path()).c_str(), 90, pool),
              NX_THREADPOOL_QUEUED);
    // Blocks and file may be read only from here on; being queued says nothing about how an encode
    // ended.
    waitTask(pool);
    EXPECT_EQ(blocks[0].size, 1);  // a quality of 0 encodes nothing
    for (int32_t quality = 1; quality < 6; ++quality) {
      EXPECT_EQ(blocks[quality].bytes(), encodeJpeg(picture, quality));
    }
    EXPECT_EQ(file.read(), encodeJpeg(picture));
  }
}

}  // namespace
}  // namespace nalvo::test
