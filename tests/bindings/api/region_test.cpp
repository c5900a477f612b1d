// The region decoder: a rectangle is the crop of the whole picture, in every format.
#include "nalvo/region.h"

#include "bindings/api/samples.h"
#include "nalvo/gallery.h"
#include "support/allocation_failure.h"
#include "support/dng_builder.h"
#include "support/log_capture.h"

namespace nalvo::test {
namespace {

using RegionDecoder = std::unique_ptr<RegionDecoderHandle, DeleteWith<recycle>>;

// A half-open rectangle in pixels of the full-size picture: right and bottom lie one past the last
// column and row. {33, 17, 150, 70} is 117 by 53. Edges may be negative or pass the picture's far
// sides.
struct Edges {
  int32_t left, top, right, bottom;
};

// Black and transparent outside the picture.
Bytes cropWithMargin(ByteSpan rgba, Edges edges) {
  Bytes crop;
  // Signed 64-bit counters keep negative coordinates negative beside the unsigned kWidth and
  // kHeight. {-9, -5, 30, 20} gives 39 * 25 * 4 = 3900 bytes, and its first five rows are all
  // zero.
  for (int64_t y = edges.top; y < edges.bottom; ++y) {
    for (int64_t x = edges.left; x < edges.right; ++x) {
      const bool inside = x >= 0 && x < kWidth && y >= 0 && y < kHeight;
      for (int c = 0; c < 4; ++c) crop.push_back(inside ? rgba[(y * kWidth + x) * 4 + c] : 0);
    }
  }
  return crop;
}

// Drops alpha and halves the size: the pixel at byte 4 lands at byte 2. The input length must be a
// multiple of 4, and empty input gives empty output.
Bytes toRgb565(ByteSpan rgba) {
  Bytes pixels(rgba.size() / 2);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    storeUnaligned(&pixels[i / 2], packRgb565(rgba[i], rgba[i + 1], rgba[i + 2]));
  }
  return pixels;
}

// Opens one decoder by path for each test. Both decode helpers turn a refusal into empty Bytes, so
// tests check for emptiness before they compare two results.
class Region : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    InstanceInfo info{};
    decoder_.reset(newInstanceFile(file_.c_str(), &info));
    // A fatal failure here keeps the test body from running, and the bodies dereference decoder_
    // unchecked.
    ASSERT_TRUE(decoder_);
    EXPECT_EQ(std::pair(info.width, info.height), (std::pair<int32_t, int32_t>(kWidth, kHeight)));
  }

  Bytes intoNewBuffer(Edges e, int32_t sample, int32_t type = NALVO_COLOR_RGBA8888) {
    DecodeRequest request{nullptr, 0, 0, sample, type, 0, 0, 0, 0};
    uint8_t* pixels = decodeRegion(decoder_.get(), NALVO_PACK_PAIR(e.left, e.right),
                                   NALVO_PACK_PAIR(e.top, e.bottom), &request);
    // The size is worked out only after a successful decode, so a refused rectangle such as
    // INT32_MIN to INT32_MAX never reaches the int32_t subtraction, which would overflow.
    return pixels ? adopt(pixels, outputSize(type, (e.right - e.left) / sample,
                                             (e.bottom - e.top) / sample))
                  : Bytes();
  }

  // Here the caller supplies the memory and states its size, so right - left must fit in int32_t.
  // The buffer starts at zero, the value that cropWithMargin gives outside the picture.
  Bytes intoZeroedBuffer(Edges e, int32_t sample, int32_t type = NALVO_COLOR_RGBA8888) {
    DecodeRequest request{nullptr, 0, 0, sample, type, 0, 0, 0, 0};
    const uint32_t width = (e.right - e.left) / sample, height = (e.bottom - e.top) / sample;
    Bytes pixels(outputSize(type, width, height));
    return decodeRegion2(decoder_.get(), pixels.data(), width, height,
                         NALVO_PACK_PAIR(e.left, e.right), NALVO_PACK_PAIR(e.top, e.bottom),
                         &request)
               ? pixels
               : Bytes();
  }

  // The reference for the crops comes from decodeFile, not from the region decoder under test.
  Bytes whole() const {
    DecodeRequest request{nullptr, 0, 0, 1, NALVO_COLOR_RGBA8888, 0, 0, 0, 0};
    return adopt(decodeFile(file_.c_str(), &request), kWidth * kHeight * 4);
  }

  // The members depend on their order: isDng_ chooses bytes_, which fill file_, which SetUp opens.
  // Destruction runs backwards, so the decoder is recycled while file_ still exists.
  const bool isDng_ = GetParam() == NALVO_IMAGE_DNG;
  const Bytes bytes_ = isDng_ ? writeDng(bayerDng(kWidth, kHeight)) : sampleFile(GetParam());
  const TempFile file_{bytes_};
  RegionDecoder decoder_;
};

INSTANTIATE_TEST_SUITE_P(Raster, Region, kRasterTypes);
INSTANTIATE_TEST_SUITE_P(Raw, Region, testing::Values(NALVO_IMAGE_DNG));

TEST_P(Region, EqualsTheCropOfTheWhole) {
  EXPECT_EQ(decoder_->kind, static_cast<uint32_t>(GetParam()));
  EXPECT_EQ(std::pair(getWidth(decoder_.get()), getHeight(decoder_.get())),
            std::pair(kWidth, kHeight));
  // Only a DNG reports a crop width here; the raster formats report 0.
  EXPECT_EQ(getCropSizeWidth(decoder_.get()), isDng_ ? kWidth : 0);
  const Bytes picture = whole();
  // In turn: the whole picture, an inner part, an overhang at the top left, one at the bottom
  // right, and the last pixel alone. Naming Edges on the first item lets the list's element type
  // be deduced.
  for (const Edges edges : {Edges{0, 0, kWidth, kHeight},
                            {33, 17, 150, 70},
                            {-9, -5, 30, 20},
                            {190, 90, 230, 120},
                            {202, 100, 203, 101}}) {
    EXPECT_TRUE(bytesMatch(intoNewBuffer(edges, 1), cropWithMargin(picture, edges))) << edges.left;
  }
}

TEST_P(Region, BothFormsAgreeAtEverySampleSize) {
  for (const int32_t sample : {1, 2, 4, 8, 12, 16}) {
    // Every edge is a multiple of 48, which all six sample sizes divide, so no division leaves a
    // remainder: at 12, the first rectangle is 12 by 8 pixels.
    for (const Edges edges : {Edges{48, 0, 192, 96}, {-48, -48, 96, 48}, {144, 48, 240, 144}}) {
      SCOPED_TRACE(testing::Message() << "sample " << sample << ", left " << edges.left);
      const Bytes rgba = intoNewBuffer(edges, sample);
      // Without this, two refused decodes would compare equal as empty buffers.
      ASSERT_FALSE(rgba.empty());
      EXPECT_TRUE(bytesMatch(intoZeroedBuffer(edges, sample), rgba));
      EXPECT_TRUE(bytesMatch(intoZeroedBuffer(edges, sample, NALVO_COLOR_RGB565), toRgb565(rgba)));
      // decodeRegion gives RGB565 for JPEG alone and refuses it for the other formats, while
      // decodeRegion2 above converts for all of them.
      EXPECT_TRUE(bytesMatch(intoNewBuffer(edges, sample, NALVO_COLOR_RGB565),
                             GetParam() == NALVO_IMAGE_JPEG ? toRgb565(rgba) : Bytes()));
    }
  }
}

TEST_P(Region, AnUnevenReductionCoversTheWholeRectangle) {
  if (GetParam() == NALVO_IMAGE_WBMP || GetParam() == NALVO_IMAGE_GIF) return;  // These hold noise.
  const Bytes picture = whole();
  Bytes centres;
  // Starting at 6 and stepping by 12 takes a pixel from the middle of each 12 by 12 block: 16
  // columns by 8 rows, the size of the reduced tile.
  for (uint32_t y = 6; y < 96; y += 12) {
    for (uint32_t x = 6; x < 192; x += 12) {
      centres.insert(centres.end(), &picture[(y * kWidth + x) * 4],
                     &picture[(y * kWidth + x + 1) * 4]);
    }
  }
  // The limit allows for a reduction that averages instead of picking centres. A reduction by 8
  // cut to 16 columns would end at column 128 instead of 192 and show another part of the scene.
  EXPECT_LT(meanDifference(intoZeroedBuffer({0, 0, 192, 96}, 12), centres), 14);
}

TEST_P(Region, RefusesBadRectanglesAndSampleSizes) {
  // An empty rectangle, one whose right lies before its left, one of 32768 * 32768 * 4 = 2^32
  // bytes, which 32 bits cannot hold, and one whose width overflows int32_t.
  for (const Edges edges :
       {Edges{0, 0, 0, 0}, {50, 0, 10, 10}, {0, 0, 32768, 32768}, {INT32_MIN, 0, INT32_MAX, 8}}) {
    EXPECT_TRUE(intoNewBuffer(edges, 1).empty()) << edges.right;
  }
  // 7 / 8 is 0, so the output would have no pixels.
  EXPECT_TRUE(intoNewBuffer({0, 0, 7, 7}, 8).empty());
  // A rectangle wholly beside the picture is refused for the raster formats; the check leaves DNG
  // out.
  EXPECT_TRUE(isDng_ || intoNewBuffer({300, 0, 310, 10}, 1).empty());

  // Capturing starts after the refusals above, so the log must hold exactly the one line from the
  // bad sample size.
  LogCapture log;
  EXPECT_TRUE(intoZeroedBuffer({0, 0, 30, 30}, 3).empty());
  EXPECT_THAT(log.take(),
              testing::ElementsAre(
                  "4 NxBitmapRegionDecoder: [decodeRegion2:1640] - invalid sampleSize : 3\n"));

  // A kind that the calls do not serve makes the decode give null and recycle return 0.
  decoder_->kind = NALVO_REGION_PLATFORM;
  EXPECT_TRUE(intoNewBuffer({0, 0, 8, 8}, 1).empty());
  EXPECT_EQ(recycle(decoder_.get()), 0);
  // The fixture still owns the handle, and its deleter calls recycle, which needs the real kind
  // back.
  decoder_->kind = GetParam();
}

TEST_P(Region, ACancelledJpegOrDngStaysCancelled) {
  const bool cancellable = isDng_ || GetParam() == NALVO_IMAGE_JPEG;
  // For the other formats cancelling returns 0 and changes nothing: both decodes below must still
  // succeed.
  EXPECT_EQ(decodeRegionCancel(decoder_.get()), cancellable);
  EXPECT_EQ(intoNewBuffer({0, 0, 32, 32}, 1).empty(), cancellable);
  EXPECT_EQ(intoZeroedBuffer({0, 0, 32, 32}, 2).empty(), cancellable);
  // release() keeps the fixture from recycling the handle a second time. The result is 0 for a DNG
  // and 1 for the rest.
  EXPECT_EQ(recycle(decoder_.release()), !isDng_);
}

TEST_P(Region, AFailedAllocationGivesNullOrTheRightPixels) {
  const Bytes expected = intoNewBuffer({-16, 16, 112, 80}, 16);
  // Opening is part of the callback, so its allocations fail in turn too, and a null decoder may
  // reach decodeRegion. The returned block outlives the decoder, which is recycled on return.
  const auto openAndDecode = [&] {
    InstanceInfo info{};
    DecodeRequest request{nullptr, 0, 0, 16, NALVO_COLOR_RGBA8888, 0, 0, 0, 0};
    const RegionDecoder decoder(newInstanceByteArray(bytes_.data(), bytes_.size(), &info));
    return decodeRegion(decoder.get(), NALVO_PACK_PAIR(-16, 112), NALVO_PACK_PAIR(16, 80),
                        &request);
  };
  failEachAllocation(openAndDecode, [&](uint8_t* pixels, bool failed) {
    // Null passes only when an allocation did fail. Otherwise adopt frees the block and its 8 * 4
    // * 4 = 128 bytes must match, even if the decoder recovered from a failure.
    EXPECT_TRUE((!pixels && failed) || bytesMatch(adopt(pixels, expected.size()), expected));
  });
}

// A reduced tile of a progressive JPEG is cut from the picture that a whole decode makes at that
// sample size, whatever its sampling, and where the rectangle lies.
TEST(RegionJpeg, ReducedProgressiveTilesEqualTheCropOfTheReducedWhole) {
  for (const char* switches : {"-sample 2x2 -progressive", "-sample 2x1 -progressive -restart 2",
                               "-sample 1x1 -progressive", "-grayscale -progressive"}) {
    const Bytes jpeg = makeJpeg(kWidth, kHeight, switches);
    InstanceInfo info{};
    const RegionDecoder decoder(newInstanceByteArray(jpeg.data(), jpeg.size(), &info));
    ASSERT_TRUE(decoder);
    for (const int32_t sample : {2, 4, 8}) {
      const uint32_t width = kWidth / sample;
      const Bytes whole = decodedBy(outputSize(NALVO_COLOR_RGBA8888, width, kHeight / sample),
                                    [&](uint8_t* pixels) {
                                      return NalvoDecodeBuffer(jpeg.data(), pixels, jpeg.size(),
                                                               NALVO_COLOR_RGBA8888, sample);
                                    });
      ASSERT_FALSE(whole.empty());
      // All edges are multiples of 8, so they divide exactly at each sample size. At 8 the last
      // tile is 13 by 7 at (12, 5) and ends right at the 25 by 12 reduced picture's corner.
      for (const Edges e : {Edges{0, 0, 64, 48}, {48, 16, 144, 80}, {96, 40, 200, 96}}) {
        const uint32_t tileWidth = (e.right - e.left) / sample;
        const uint32_t tileHeight = (e.bottom - e.top) / sample;
        DecodeRequest request{nullptr, 0, 0, sample, NALVO_COLOR_RGBA8888, 0, 0, 0, 0};
        uint8_t* pixels = decodeRegion(decoder.get(), NALVO_PACK_PAIR(e.left, e.right),
                                       NALVO_PACK_PAIR(e.top, e.bottom), &request);
        EXPECT_TRUE(bytesMatch(
            adopt(pixels, outputSize(NALVO_COLOR_RGBA8888, tileWidth, tileHeight)),
            cropPixels(whole, width, 4, e.left / sample, e.top / sample, tileWidth, tileHeight)))
            << switches << " at 1/" << sample << ", " << e.left << ", " << e.top;
      }
    }
  }
}

TEST(RegionClip, YuvRectanglesOverhangIntoBlack) {
  const Bytes jpeg = makeJpeg(kWidth, kHeight);
  const Bytes luma = referenceGray(jpeg).pixels;
  InstanceInfo info{};
  const RegionDecoder decoder(newInstanceByteArray(jpeg.data(), jpeg.size(), &info));
  for (const uint32_t config : {NALVO_REGION_I420, NALVO_REGION_NV12}) {
    for (const auto& [x, y, width, height] :
         {std::array{-1, -1, 4, 4}, {-3, 10, 9, 5}, {202, 100, 3, 3}}) {
      const Bytes pixels =
          decodedBy(outputSize(config, width, height),
                    [&, x = x, y = y, width = width, height = height](uint8_t* out) {
                      // The handle belongs to the open decoder, which must therefore outlive these
                      // calls.
                      return NxDoDecodeRegionEx(static_cast<DecInfo*>(info.handle), out, x, y,
                                                width, height, config, 1);
                    });
      ASSERT_FALSE(pixels.empty());
      // Both layouts begin with a full-size luma plane, so the first width * height bytes are
      // compared with the grey reference.
      for (int i = 0; i < width * height; ++i) {
        // Unsigned on purpose: -1 wraps to 4294967295, so the single test against kWidth or
        // kHeight catches both sides.
        const uint32_t column = x + i % width, row = y + i / width;
        EXPECT_EQ(pixels[i], column < kWidth && row < kHeight ? luma[row * kWidth + column] : 0);
      }
    }
  }
}

TEST(RegionClip, RgbaSourcesConvertToRgb565AndRefuseI420) {
  const Bytes picture = makeScene(kWidth, kHeight);
  const Bytes png = encodePng(picture, kWidth, kHeight);
  InstanceInfo info{};
  const RegionDecoder decoder(newInstanceByteArray(png.data(), png.size(), &info));
  auto* index = static_cast<TileIndexHandle*>(info.handle);
  // Columns -2 to 9 and rows 95 to 105 match the calls' x, y, width and height of -2, 95, 11 and
  // 10. Rows 101 to 104 lie below the picture.
  const Bytes expected = toRgb565(cropWithMargin(picture, {-2, 95, 9, 105}));
  Bytes fromPng(expected.size()), fromMemory(expected.size());
  EXPECT_EQ(NxDoDecodeRegionPNGEx(index, fromPng.data(), -2, 95, 11, 10, NALVO_REGION_RGB565, 1),
            1);
  EXPECT_EQ(NxDoDecodeRegionStdEx(picture.data(), fromMemory.data(), kWidth, kHeight, -2, 95, 11,
                                  10, NALVO_REGION_RGB565, 1),
            1);
  EXPECT_TRUE(bytesMatch(fromPng, expected));
  EXPECT_TRUE(bytesMatch(fromMemory, expected));
  EXPECT_EQ(NxDoDecodeRegionPNGEx(index, fromPng.data(), 0, 0, 4, 4, NALVO_REGION_I420, 1), 0);

  info = {.handle = nullptr,
          .secondHandle = nullptr,
          .width = 0,
          .height = 0,
          .imageType = NALVO_IMAGE_JPEG,
          .wholeImage = nullptr};
  // The info names JPEG while the bytes are a PNG, and the call must return 0.
  EXPECT_EQ(NxNewInstance(png.data(), png.size(), &info), 0);
}

}  // namespace
}  // namespace nalvo::test
