// The Njpg functions, against the codec API that they stand on.
#include "nalvo/njpg.h"

#include <gtest/gtest.h>

#include "support/encode_fixtures.h"
#include "support/jpeg_fixtures.h"

namespace nalvo::test {
namespace {

// Drives the Njpg file and buffer functions with generated JPEGs and raw pictures, and holds the
// results against decodeJpeg, encodeJpeg and a reference decode. The decoding tests compare pixels
// and the encoding tests compare whole streams, while failing calls are also checked for what they
// leave in their outputs. The two sides differ in length, so a result with width and height
// exchanged cannot pass.
constexpr int32_t kWidth = 48, kHeight = 32, kPixels = kWidth * kHeight;
constexpr int32_t kRgba = NALVO_COLOR_RGBA8888;

TEST(Njpg, TellsSizes) {
  Bytes jpeg = makeJpeg(kWidth, kHeight);
  const TempFile file(jpeg), empty;
  EXPECT_EQ(NjpgGetFileSize(file.c_str()), std::ssize(jpeg));
  EXPECT_EQ(NjpgGetFileSize(empty.c_str()), 0);
  EXPECT_EQ(NjpgGetFileSize("/no/such/file"), 0);

  std::pair<int32_t, int32_t> size;
  // The file form takes the same two numbers as the buffer form but must not apply them: reading 1
  // byte at offset 99 would miss the header.
  EXPECT_TRUE(NjpgGetImageInfoFromFile(file.c_str(), 99, 1, &size.first, &size.second));
  // The exchange also zeroes the sizes, so the next call cannot pass on old values.
  EXPECT_EQ(std::exchange(size, {}), std::pair(kWidth, kHeight));
  jpeg.insert(jpeg.begin(), 5, 'x');
  EXPECT_TRUE(
      NjpgGetImageInfoFromBuffer(jpeg.data(), 5, jpeg.size() - 5, &size.first, &size.second));
  EXPECT_EQ(size, std::pair(kWidth, kHeight));
  const Bytes png = encodePng(makeScene(3, 2), 3, 2);
  // A PNG gives false, yet its size is still written, so false does not mean that the outputs are
  // untouched.
  EXPECT_FALSE(NjpgGetImageInfoFromBuffer(png.data(), 0, png.size(), &size.first, &size.second));
  EXPECT_EQ(size, std::pair(3, 2));
}

TEST(Njpg, DecodesFromMemoryAndFromFilesOfAnySize) {
  Bytes jpeg = makeJpeg(kWidth, kHeight);
  const Bytes half = decodeJpeg(jpeg, {.width = kWidth / 2, .height = kHeight / 2}).value();
  Bytes pixels(4 * kPixels);
  ASSERT_TRUE(NjpgDecodeBuffer(jpeg.data(), pixels.data(), jpeg.size(), kRgba, 0));
  EXPECT_TRUE(bytesMatch(pixels, referenceRgba(jpeg).pixels, 3));
  // The second round pads the stream with zeros to 20 MiB, and the pixels must stay the same. The
  // list is built before the body resizes jpeg, so its first entry is the true length.
  for (const size_t fileSize : {jpeg.size(), size_t{20} << 20}) {
    jpeg.resize(fileSize);
    pixels = Bytes(half.size());
    ASSERT_TRUE(NjpgDecodeFile(TempFile(jpeg).c_str(), pixels.data(), 0, kRgba, 2));
    EXPECT_EQ(pixels, half);
  }
  EXPECT_FALSE(NjpgDecodeFile("/no/such/file", pixels.data(), 0, kRgba, 1));
  EXPECT_FALSE(NjpgDecodeFile(TempFile().c_str(), pixels.data(), 0, kRgba, 1));
  EXPECT_FALSE(NjpgDecodeBuffer(half.data(), pixels.data(), half.size(), kRgba, 1));
  // The stream itself is decodable, so it is the null options that make this call fail.
  EXPECT_FALSE(NjpgDecodeBufferOpt(jpeg.data(), pixels.data(), jpeg.size(), kRgba, 2, nullptr));
}

TEST(Njpg, TurnsByTheOrientationOnRequest) {
  const Bytes plain = makeJpeg(kWidth, kHeight);
  const Bytes upright = decodeJpeg(plain, {.width = kWidth, .height = kHeight}).value();
  // Where the first stored pixel lands in the turned picture. For 6 the rows are 32 long and it
  // ends the first one, at 31; for 8 it begins the last one, at 1536 - 32 = 1504.
  const std::pair<uint16_t, int> firstPixelGoesTo[] = {
      {1, 0}, {3, kPixels - 1}, {6, kHeight - 1}, {8, kPixels - kHeight}};
  for (const auto& [orientation, position] : firstPixelGoesTo) {
    const Bytes jpeg = withExifOrientation(plain, orientation);
    Bytes pixels(upright.size());
    NjpgDecodeOptions options = {NJPG_APPLY_ORIENTATION, 0, 0};
    ASSERT_TRUE(NjpgDecodeFileOpt(TempFile(jpeg).c_str(), pixels.data(), 0, kRgba, 1, &options));
    EXPECT_EQ(options.width, uint32_t(orientation >= 6 ? kHeight : kWidth));
    EXPECT_EQ(options.width * options.height, uint32_t{kPixels});
    EXPECT_TRUE(bytesMatch(ByteSpan(pixels).subspan(4 * position, 4), ByteSpan(upright).first(4)));
    // Without the flag the orientation tag has no effect and the pixels come as they are stored.
    options = {};
    ASSERT_TRUE(NjpgDecodeBufferOpt(jpeg.data(), pixels.data(), jpeg.size(), kRgba, 1, &options));
    EXPECT_EQ(pixels, upright);
  }
}

TEST(Njpg, EveryWayOfNamingPixelsGivesOneStream) {
  for (const int32_t type : {NALVO_COLOR_I420, NALVO_COLOR_NV12, NALVO_COLOR_BGRA8888}) {
    SCOPED_TRACE(type);
    const RawPicture picture(type, kWidth, kHeight);
    const Bytes expected = encodeJpeg(picture, 80);
    // Runs the file and the block form of one call on the same arguments. A refused call must
    // leave no bytes in either place.
    const auto both = [&](bool accepted, auto toFile, auto toBlock, auto... pixels) {
      EXPECT_EQ(accepted ? expected : Bytes(), intoFile([&](const char* path) {
                  return toFile(path, pixels..., kWidth, kHeight, type, 80);
                }));
      EXPECT_EQ(accepted ? expected : Bytes(), intoBlock([&](uint8_t** block, int64_t* size) {
                  return toBlock(block, size, pixels..., kWidth, kHeight, type, 80);
                }));
    };
    // For I420 the luma takes 1536 bytes and Cb 384, so Cr starts at 1920. NV12 has its mixed
    // chroma at 1536.
    const uint8_t* planes[] = {picture.pixels, picture.pixels + kPixels,
                               picture.pixels + kPixels * 5 / 4};
    // A stride of zero stands for rows without padding.
    const uint32_t strides[] = {kWidth, 0, 0};
    both(true, NjpgEncodeToFile, NjpgEncodeToBuffer, planes[0]);
    both(true, NjpgEncodeToFile2, NjpgEncodeToBuffer2, planes, strides);
    both(type == NALVO_COLOR_NV12, NjpgEncodeToFile_NV, NjpgEncodeToBuffer_NV, planes[0],
         planes[1]);
    if (type != NALVO_COLOR_NV12) {
      both(type == NALVO_COLOR_I420, NjpgEncodeToFile_YUV, NjpgEncodeToBuffer_YUV, planes[0],
           planes[1], planes[2]);
    }
    // With the second pointer null, the chroma has to be found from the first plane.
    planes[1] = nullptr;
    both(true, NjpgEncodeToFile2, NjpgEncodeToBuffer2, planes, strides);
  }
}

TEST(Njpg, ExtendedFormsGiveTheEncodersError) {
  const Bytes pixels(4);
  OutputBlock block;
  int32_t error = -1;
  EXPECT_FALSE(
      NjpgEncodeToBuffer_Ex(&block.data, &block.size, pixels.data(), 0, 1, kRgba, 90, &error));
  // A width of zero is refused without touching the error, so callers must set it beforehand.
  EXPECT_EQ(error, -1);
  EXPECT_TRUE(
      NjpgEncodeToBuffer_Ex(&block.data, &block.size, pixels.data(), 1, 1, kRgba, 90, &error));
  EXPECT_EQ(error, NALVO_ENCODE_OK);
  // This device opens normally and fails on writing, so the error comes from the output and not
  // from the open.
  EXPECT_FALSE(NjpgEncodeToFile_Ex("/dev/full", pixels.data(), 1, 1, kRgba, 90, &error));
  EXPECT_EQ(error, NALVO_ENCODE_FILE_FAILED);
}

}  // namespace
}  // namespace nalvo::test
