// Resampled and reduced decodes, against a direct evaluation and the reference decoder.
#include "jpeg/decode/decode_image.h"
#include "support/jpeg_kinds.h"

namespace nalvo::test {
namespace {

constexpr uint32_t kWidth = 210;
constexpr uint32_t kHeight = 50;
constexpr uint32_t kStretch = NALVO_OPTION_FIT_STRETCH;

// The truncated mean of the samples at the given quarters of each output pixel, on both axes.
Bytes sampleAt(std::array<size_t, 2> quarters, const Picture& source, size_t width, size_t height) {
  // The channel count follows from the buffer size, so the same code serves RGBA pictures and
  // single planes.
  const size_t channels = source.pixels.size() / source.width / source.height;
  Bytes out(width * height * channels);
  for (size_t i = 0; i < out.size(); ++i) {
    int sum = 0;
    for (size_t point = 0; point < 4; ++point) {
      // The low bit of `point` picks the column quarter and the high bit the row quarter.
      // Shrinking 210 columns to 105, output column 0 with quarters 1 and 3 reads (0 + 52) / 105 =
      // 0 and (0 + 157) / 105 = 1, so it averages the two columns it covers.
      const size_t x =
          (i / channels % width * source.width + quarters[point % 2] * source.width / 4) / width;
      const size_t y =
          (i / channels / width * source.height + quarters[point / 2] * source.height / 4) / height;
      sum += source.pixels[(y * source.width + x) * channels + i % channels];
    }
    // The division drops the remainder: 10, 10, 10 and 11 give 10.
    out[i] = static_cast<uint8_t>(sum / 4);
  }
  return out;
}

Bytes fourPoints(const Picture& source, size_t width, size_t height) {
  return sampleAt({1, 3}, source, width, height);
}

Bytes nearest(const Picture& source, size_t width, size_t height) {
  // With both quarters at the middle, all four points hit the same sample, and its mean is the
  // sample itself.
  return sampleAt({2, 2}, source, width, height);
}

Picture planeOf(const Bytes& planes, uint32_t width, uint32_t height, uint32_t index) {
  // The planes lie one below the other, so the buffer is cropped like a tall one-channel picture.
  // This holds only while all planes have the same size, as in YUV444.
  return {width, height, cropPixels(planes, width, 1, 0, index * height, width, height)};
}

// All are too large on one axis for a reduced transform.
constexpr std::pair<uint32_t, uint32_t> kSizes[] = {{189, 45},  {208, 48}, {106, 7}, {211, 50},
                                                    {500, 173}, {100, 90}, {300, 1}};

TEST(Converters, ResamplingIsTheMeanOfFourPoints) {
  const Bytes ycbcr = makeJpeg(kWidth, kHeight);
  const Bytes planes = mustDecode(ycbcr, {kWidth, kHeight, NALVO_COLOR_YUV444});
  std::vector<NamedJpeg> others = makeJpegs(kWidth, kHeight, {"-grayscale -sample 1x3", "-rgb"});
  others.push_back({"CMYK", makeFourComponentJpeg(kWidth, kHeight, FourComponents::Cmyk)});
  others.push_back({"YCCK", makeFourComponentJpeg(kWidth, kHeight, FourComponents::Ycck420)});

  for (const auto& [width, height] : kSizes) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    // Comparing planes keeps colour conversion out of the result, so the match can be exact for a
    // picture that is resampled before it is converted.
    const Bytes resampled = mustDecode(ycbcr, {width, height, NALVO_COLOR_YUV444, kStretch});
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(bytesMatch(planeOf(resampled, width, height, i).pixels,
                             fourPoints(planeOf(planes, kWidth, kHeight, i), width, height)));
    }
    for (const NamedJpeg& jpeg : others) {
      // These kinds are compared after conversion: averaging the RGBA pixels of the full decode
      // must give the very bytes of the resampled decode.
      const Picture whole{kWidth, kHeight, mustDecode(jpeg.file, {kWidth, kHeight})};
      EXPECT_TRUE(bytesMatch(mustDecode(jpeg.file, {width, height, NALVO_COLOR_RGBA8888, kStretch}),
                             fourPoints(whole, width, height)))
          << jpeg.name;
    }
  }
}

TEST(Converters, CropToFitResamplesTheMiddle) {
  for (const NamedJpeg& jpeg : makeJpegs(kWidth, kHeight, {"-sample 2x2", "-grayscale", "-rgb"})) {
    const Bytes whole = mustDecode(jpeg.file, {kWidth, kHeight});
    const auto fitted = [&](uint32_t width, uint32_t height) {
      return mustDecode(jpeg.file, {width, height, NALVO_COLOR_RGBA8888, NALVO_OPTION_FIT_CROP});
    };
    // The height already fits, so nothing is scaled and the crop starts at (210 - 44) / 2 = 83.
    EXPECT_EQ(fitted(44, kHeight), cropPixels(whole, kWidth, 4, 83, 0, 44, kHeight));
    // Here the width fits, and the crop starts at row (50 - 20) / 2 = 15.
    EXPECT_EQ(fitted(kWidth, 20), cropPixels(whole, kWidth, 4, 0, 15, kWidth, 20));
    // YCbCr is averaged before its conversion, so it only comes close.
    const Picture middle{75, kHeight, cropPixels(whole, kWidth, 4, 67, 0, 75, kHeight)};
    // A 60 x 40 output has the shape 3:2, so the full height of 50 goes with 75 columns, starting
    // at (210 - 75) / 2 = 67 after truncation. The other two kinds must match to the byte.
    EXPECT_LE(meanDifference(fitted(60, 40), fourPoints(middle, 60, 40)),
              jpeg.name == "-sample 2x2" ? 1 : 0);
  }
}

TEST(Converters, IconsTakeTheNearestSampleAndHalvedChromaHasItsOwnGrid) {
  const Bytes jpeg = makeJpeg(120, 50, "-sample 1x1");
  const Bytes planes = mustDecode(jpeg, {120, 50, NALVO_COLOR_YUV444});
  // At this size each pixel is one sample rather than a mean of four.
  EXPECT_EQ(mustDecode(jpeg, {91, 37, NALVO_COLOR_RGBA8888, kStretch}),
            nearest({120, 50, mustDecode(jpeg, {120, 50})}, 91, 37));

  Bytes expected;
  for (uint32_t i = 0; i < 3; ++i) {
    // Chroma is 46 columns wide, 91 / 2 rounded up, and is taken straight from the 120 source
    // columns. Halving the 91 resampled columns would pick other samples. The height is not
    // halved.
    const Bytes plane = nearest(planeOf(planes, 120, 50, i), i == 0 ? 91 : 46, 37);
    expected.insert(expected.end(), plane.begin(), plane.end());
  }
  EXPECT_EQ(mustDecode(jpeg, {91, 37, NALVO_COLOR_YUV_H2V1, kStretch}), expected);
}

TEST(Converters, TilesFromARegionMapStepThroughTheScaledPicture) {
  constexpr uint32_t kOutWidth = 147, kOutHeight = 35, kX = 101, kY = 13, kTileWidth = 46,
                     kTileHeight = 22;
  for (const NamedJpeg& jpeg : makeJpegs(kWidth, kHeight, {"-sample 2x2", "-progressive"})) {
    const Bytes whole = mustDecode(jpeg.file, {kWidth, kHeight});
    Bytes expected;
    for (uint32_t i = 0; i < kTileWidth * kTileHeight; ++i) {
      // The step is truncated to 16 fractional bits before it is multiplied: (210 << 16) / 147 =
      // 93622. Column 105 therefore maps to 149, where exact division would give 150. Positions
      // count from the edge of the whole scaled picture, not of the tile.
      const uint32_t x = (kX + i % kTileWidth) * ((kWidth << 16) / kOutWidth) >> 16;
      const uint32_t y = (kY + i / kTileWidth) * ((kHeight << 16) / kOutHeight) >> 16;
      const Bytes pixel = cropPixels(whole, kWidth, 4, x, y, 1, 1);
      expected.insert(expected.end(), pixel.begin(), pixel.end());
    }
    // Width and height describe the whole scaled picture, while the region is a tile in its
    // coordinates. Only the tile's 46 x 22 pixels are returned.
    EXPECT_TRUE(bytesMatch(mustDecode(jpeg.file, {.width = kOutWidth,
                                                  .height = kOutHeight,
                                                  .options = NALVO_OPTION_KEEP_STATE,
                                                  .region = {1, kX, kY, kTileWidth, kTileHeight}}),
                           expected))
        << jpeg.name;
  }
}

Bytes decodeInMode(const Bytes& jpeg, uint32_t width, uint32_t height, DecMode mode) {
  const Source source(jpeg);
  // The mode must be in the job before the frame is decoded.
  source.job()->mode = static_cast<int32_t>(mode);
  ScopedReader reader;
  Bytes pixels(size_t{width} * height * 4);
  // The decode runs only if the reader could be opened. A failure is recorded but does not stop
  // the caller, which then compares whatever the buffer holds.
  EXPECT_TRUE(reader.open(*source.io()) &&
              jpeg::DRUVJ_DecodeFrame(source.job(), &reader, pixels.data(), width, height));
  return pixels;
}

TEST(Converters, CoarserModesEnlargeASmallerScale) {
  const Bytes jpeg = makeJpeg(320, 160);
  EXPECT_EQ(decodeInMode(jpeg, 320, 160, DecMode::CompareQuality), mustDecode(jpeg, {320, 160}));
  // The picture is decoded at 40 x 20 and each pixel is repeated over an 8 x 8 square: column 7
  // reads (7 * 40 + 20) / 320 = 0 and column 8 reads 1.
  EXPECT_EQ(decodeInMode(jpeg, 320, 160, DecMode::OneEighth),
            nearest({40, 20, mustDecode(jpeg, {40, 20})}, 320, 160));

  // Three eighths of 320 x 160 is 120 x 60, which is then enlarged to 160 x 80. The reference gets
  // to 120 x 60 by averaging full-size pixels instead of a reduced transform, so only closeness
  // can be asked.
  const Bytes threeEighths = decodeInMode(jpeg, 160, 80, DecMode::Coarser);
  const Picture reference{120, 60, fourPoints(referenceRgba(jpeg), 120, 60)};
  EXPECT_LT(meanDifference(threeEighths, nearest(reference, 160, 80)), 3);
}

// The means of squares of full-size pixels.
Bytes reduce(const Picture& source, size_t factor) {
  const size_t width = source.width / factor;
  Bytes out(width * (source.height / factor) * 4);
  for (size_t i = 0; i < out.size(); ++i) {
    size_t sum = 0;
    for (size_t j = 0; j < factor * factor; ++j) {
      // `j` walks the square of source pixels behind one output pixel. For factor 2, output column
      // 1 covers source columns 2 and 3.
      const size_t x = i / 4 % width * factor + j % factor, y = i / 4 / width * factor + j / factor;
      sum += source.pixels[(y * source.width + x) * 4 + i % 4];
    }
    out[i] = static_cast<uint8_t>(sum / (factor * factor));
  }
  return out;
}

TEST(Converters, ReducedScalesAreCloseToTheMeansOfTheFullPictureDownToTheLastRow) {
  // Both sizes divide by 8, so no factor leaves a remainder. The first also divides by 16, whereas
  // the second ends halfway through a 16 x 16 MCU on both axes.
  for (const auto& [width, height] : {std::pair{192U, 96U}, {200U, 104U}}) {
    for (const NamedJpeg& jpeg : everyKindOfJpeg(width, height)) {
      const Picture whole{width, height, mustDecode(jpeg.file, {width, height})};
      for (const uint32_t factor : {2, 4, 8}) {
        SCOPED_TRACE(testing::Message() << jpeg.name << ", width " << width << " / " << factor);
        const Bytes actual = mustDecode(jpeg.file, {width / factor, height / factor});
        const Bytes expected = reduce(whole, factor);
        const size_t row = size_t{4} * width / factor;
        const double tolerance = 1.0 + factor;  // chroma is ever coarser
        EXPECT_LT(meanDifference(actual, expected), tolerance);
        // The last row is measured alone, because an error there would be diluted in the mean of
        // the whole picture, which has up to 52 rows.
        EXPECT_LT(meanDifference(ByteSpan(actual).last(row), ByteSpan(expected).last(row)),
                  tolerance);
      }
    }
  }
}

TEST(Converters, NarrowChromaPullsReducedDecodesTowardsGray) {
  const Bytes jpeg = makeJpeg(64, 64);
  Bytes expected = mustDecode(jpeg, {8, 8, NALVO_COLOR_YUV444});
  // The first 8 * 8 = 64 bytes are luma, which must stay as it is. The rest is both chroma planes.
  for (uint8_t& sample : std::span(expected).subspan(64)) {
    // Chroma is clamped, then its distance from 128 shrinks to 120/128: 240 and 255 both become
    // 128 + 105 = 233, and 16 becomes 23. Division truncates towards zero, so 127 and 129 both end
    // at 128, while a right shift would leave 127 as it is.
    sample = static_cast<uint8_t>(128 + 120 * (std::clamp<int>(sample, 16, 240) - 128) / 128);
  }
  EXPECT_EQ(mustDecode(jpeg, {8, 8, NALVO_COLOR_YUV444, NALVO_OPTION_NARROW_CHROMA}), expected);
}

}  // namespace
}  // namespace nalvo::test
