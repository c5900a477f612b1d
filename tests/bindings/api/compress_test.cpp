// Cropping and resize-compressing, judged by what the reference decoder makes of the results.
#include "nalvo/compress.h"

#include <sys/resource.h>

#include <csignal>

#include "bindings/api/samples.h"
#include "support/allocation_failure.h"
#include "support/log_capture.h"

namespace nalvo::test {
namespace {

// Asks for (20, 17)-(100, 70), which the grid makes 96 x 64 at (16, 16).
Bytes cropInMemory(ByteSpan jpeg) {
  int64_t size = 0;
  uint8_t* block = NxCropEncoderByteArray(jpeg.data(), jpeg.size(), &size, 20, 100, 17, 70);
  return adopt(block, size);
}

Bytes expectedCrop(ByteSpan jpeg) {
  return cropPixels(referenceRgba(jpeg).pixels, kWidth, 4, 16, 16, 96, 64);
}

TEST(Crop, OrdinaryJpegsLoseNothing) {
  for (const char* switches :
       {"-sample 1x1", "-sample 2x1 -restart 3B", "-sample 1x2 -optimize", "-sample 2x2"}) {
    SCOPED_TRACE(switches);
    const Bytes jpeg = makeJpeg(kWidth, kHeight, switches);
    const TempFile in(jpeg), out;
    EXPECT_TRUE(bytesMatch(referenceRgba(cropInMemory(jpeg)).pixels, expectedCrop(jpeg)));
    for (const TempFile* target : {&out, &in}) {
      ASSERT_EQ(NxCropEncoder(in.c_str(), target->c_str(), 20, 100, 17, 70), 1);
      EXPECT_TRUE(bytesMatch(target->read(), cropInMemory(jpeg)));
    }
  }
}

TEST(Crop, OtherJpegsAreEncodedAnew) {
  const auto made = [](const char* switches) { return makeJpeg(kWidth, kHeight, switches); };
  const Bytes sources[] = {made("-progressive"),
                           made("-grayscale"),
                           made("-sample 4x1"),
                           made("-sample 2x2,2x1,2x1"),
                           made("-rgb"),
                           made("-quality 5"),
                           transcodeWithScans(made(""), "0; 1 2;")};
  for (const Bytes& jpeg : sources) {
    const Bytes crop = cropInMemory(jpeg);
    ASSERT_FALSE(crop.empty()) << &jpeg - sources;
    EXPECT_LT(meanDifference(referenceRgba(crop).pixels, expectedCrop(jpeg)), 4) << &jpeg - sources;
  }
}

TEST(Crop, EdgesMoveOntoTheGridOrFail) {
  const Bytes jpeg = makeJpeg(kWidth, kHeight);
  int64_t size = 0;
  uint8_t* block = NxCropEncoderByteArray(jpeg.data(), jpeg.size(), &size, -40, INT32_MAX, 5, 500);
  const Picture all = referenceRgba(adopt(block, size));
  EXPECT_EQ(std::pair(all.width, all.height), std::pair(192u, 96u));

  LogCapture log;
  EXPECT_EQ(NxCropEncoderByteArray(jpeg.data(), jpeg.size(), &size, -90, -32, 0, 32), nullptr);
  EXPECT_EQ(NxCropEncoderByteArray(jpeg.data(), jpeg.size(), &size, 195, 200, 0, 32), nullptr);
  EXPECT_THAT(
      log.take(),
      testing::ElementsAre(
          testing::HasSubstr("1091] - not supported crop size, left : 0, top : 0, right : -32"),
          testing::HasSubstr("left : 192, top : 0, right : 192")));
}

TEST(Crop, AFailureNeverHarmsTheSource) {
  const Bytes jpeg = makeJpeg(kWidth, kHeight);
  const TempFile file(jpeg);
  EXPECT_EQ(NxCropEncoder(file.c_str(), "/dev/full", 0, 96, 0, 96), 0);
  EXPECT_EQ(NxCropEncoder(file.c_str(), "/no/such/folder/out.jpg", 0, 96, 0, 96), 0);

  // A limit on the size of files acts as a full disk.
  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  const rlimit tight{100, usual.rlim_max};
  std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &tight);
  const int result = NxCropEncoder(file.c_str(), file.c_str(), 0, 96, 0, 96);
  setrlimit(RLIMIT_FSIZE, &usual);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(bytesMatch(file.read(), jpeg));

  const Bytes expected = expectedCrop(jpeg);
  failEachAllocation(
      [&] { return NxCropEncoder(file.c_str(), file.c_str(), 20, 100, 17, 70); },
      [&](int cropped, bool failed) {
        EXPECT_TRUE(cropped ? meanDifference(referenceRgba(file.read()).pixels, expected) < 4
                            : failed && file.read() == jpeg);
        writeFile(file.path(), jpeg);
      });
}

// Empty on failure.
Bytes resizeIntoBlock(ByteSpan pixels, uint32_t width, uint32_t height, uint32_t colorType,
                      uint32_t mode) {
  int64_t size = 16;
  auto* block = static_cast<uint8_t*>(std::malloc(size));
  const int result = resizeCompressToByte(&block, &size, pixels.data(), kWidth, kHeight, width,
                                          height, colorType, 95, mode);
  return adopt(block, result ? size : 0);
}

TEST(ResizeCompress, EveryModeKeepsThePicture) {
  const Bytes picture = makeScene(kWidth, kHeight);
  const TempFile file;
  for (uint32_t mode = NALVO_RESIZE_BILINEAR; mode <= NALVO_RESIZE_LANCZOS; ++mode) {
    for (const auto& [width, height] : {std::pair{kWidth, kHeight}, {101, 51}, {5, 5}, {101, 3}}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << width << " x " << height);
      ASSERT_EQ(resizeCompressToFile(file.c_str(), picture.data(), kWidth, kHeight, width, height,
                                     NALVO_COLOR_RGBA8888, 95, mode),
                1);
      for (const Bytes& jpeg :
           {file.read(), resizeIntoBlock(picture, width, height, NALVO_COLOR_RGBA8888, mode)}) {
        EXPECT_LT(meanDifference(referenceRgba(jpeg).pixels, makeScene(width, height)),
                  height > 50 ? 12 : 45);
      }
    }
  }
}

TEST(ResizeCompress, NeverEncodesAPictureThatTheResizeLeftUnwritten) {
  const Bytes picture = makeScene(kWidth, kHeight);
  const TempFile file;
  for (uint32_t mode = NALVO_RESIZE_BILINEAR; mode <= NALVO_RESIZE_LANCZOS; ++mode) {
    const auto run = [&] {
      return resizeCompressToFile(file.c_str(), picture.data(), kWidth, kHeight, 101, 51,
                                  NALVO_COLOR_RGBA8888, 95, mode);
    };
    failEachAllocation(run, [&](int result, bool failed) {
      EXPECT_TRUE(result
                      ? meanDifference(referenceRgba(file.read()).pixels, makeScene(101, 51)) < 12
                      : failed)
          << "mode " << mode;
    });
  }
}

TEST(ResizeCompress, RefusesWhatItsTransformCannotRead) {
  const Bytes nv21(outputSize(NALVO_COLOR_NV21, kWidth, kHeight), 128);
  const Bytes rgb565(kWidth * kHeight * 2);
  EXPECT_FALSE(resizeIntoBlock(nv21, 51, 25, NALVO_COLOR_NV21, NALVO_RESIZE_BILINEAR).empty());
  EXPECT_TRUE(resizeIntoBlock(nv21, 51, 25, NALVO_COLOR_NV21, NALVO_RESIZE_AREA).empty());
  EXPECT_TRUE(resizeIntoBlock(rgb565, 51, 25, NALVO_COLOR_RGB565, NALVO_RESIZE_BILINEAR).empty());
  EXPECT_TRUE(resizeIntoBlock(makeScene(kWidth, kHeight), 51, 25, NALVO_COLOR_RGBA8888, 4).empty());
}

}  // namespace
}  // namespace nalvo::test
