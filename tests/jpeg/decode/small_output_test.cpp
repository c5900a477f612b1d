// Reduced pictures of a few pixels, one pixel wide or tall among them. Every MCU of the files is of
// one colour, so each reduced sample is the DC value of the block that gives it, exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "nalvo/gallery.h"
#include "nalvo/nalvo.h"
#include "nalvo/njpg.h"
#include "nalvo/transform/rotate.h"
#include "support/jpeg_fixtures.h"
#include "support/jpeg_kinds.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

struct Layout {
  const char* switches;
  uint32_t mcuWidth, mcuHeight;
};

constexpr Layout kLayouts[] = {
    {"-sample 1x1", 8, 8}, {"-sample 2x1", 16, 8}, {"-sample 2x2", 16, 16}};

// Around the block and MCU sides.
constexpr uint32_t kSides[] = {1, 2, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 64, 65, 96, 129};

constexpr uint32_t kSampleSizes[] = {2, 4, 8, 16, 32, 64};

constexpr uint32_t kYcbcrColorTypes[] = {
    NALVO_COLOR_RGB565,   NALVO_COLOR_I420,     NALVO_COLOR_YUV_H2V1, NALVO_COLOR_ARGB8888,
    NALVO_COLOR_RGBA8888, NALVO_COLOR_BGRA8888, NALVO_COLOR_YUV_H1V2, NALVO_COLOR_YUV444,
    NALVO_COLOR_YUYV,     NALVO_COLOR_NV21,     NALVO_COLOR_NV12};

Bytes flatMcus(uint32_t width, uint32_t height, const Layout& layout) {
  Bytes rgb(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t mcu = y / layout.mcuHeight * 97 + x / layout.mcuWidth * 31 + 5;
      for (uint32_t c = 0; c < 3; ++c) {
        rgb[(size_t{y} * width + x) * 3 + c] = static_cast<uint8_t>(mcu * (71 * c + 43) % 251);
      }
    }
  }
  return compressJpeg(rgb, width, height, 3, layout.switches);
}

uint32_t pixelBytes(uint32_t colorType) {
  switch (colorType) {
    case NALVO_COLOR_RGB565:
      return 2;
    case NALVO_COLOR_ARGB8888:
    case NALVO_COLOR_RGBA8888:
    case NALVO_COLOR_BGRA8888:
      return 4;
    default:
      return 0;  // planes, whose first is the luma of every pixel (interleaved for YUYV)
  }
}

struct Reduction {
  uint32_t width, height;  // the image's
  uint32_t sampleSize;
  bool rounds = false;  // as the gallery divides, rather than down
  uint32_t outWidth() const { return side(width); }
  uint32_t outHeight() const { return side(height); }
  uint32_t side(uint32_t image) const {
    return std::max(rounds ? (2 * image + sampleSize) / (2 * sampleSize) : image / sampleSize, 1U);
  }
};

// The image pixel that output pixel (x, y) shows. From 1/2 to 1/8 that is the first that it covers.
// Below, a 4:4:4 picture takes the lower of each pair of block rows (the DC-only decoders' choice,
// which the region decoders do not share), and an image whose longer side is under half the
// reduction is reduced only as far as that side still rounds to one pixel.
struct SourcePixels {
  Reduction reduction;
  const Layout& layout;
  bool wholePicture;

  std::pair<uint32_t, uint32_t> at(uint32_t x, uint32_t y) const {
    const auto [width, height, asked, rounds] = reduction;
    uint32_t s = asked;
    while (s > 8 && (std::max(width, height) * 2 + s) / (2 * s) == 0) s /= 2;
    const bool lowerRow = wholePicture && s > 8 && layout.mcuHeight == 8 && layout.mcuWidth == 8;
    return {std::min(x * s, width - 1), std::min(y * s + (lowerRow ? s / 2 : 0), height - 1)};
  }
};

// Compares the packed pixels, or the luma plane, with the samples of a 1:1 decode.
testing::AssertionResult showsBlocks(ByteSpan pixels, uint32_t colorType, ByteSpan full,
                                     const SourcePixels& source) {
  const Reduction& r = source.reduction;
  const uint32_t size = pixelBytes(colorType);
  const uint32_t step = colorType == NALVO_COLOR_YUYV ? 2 : std::max(size, 1U);
  const auto rowBytes = [&](uint32_t width) {
    return colorType == NALVO_COLOR_YUYV ? (width + 1) / 2 * 4 : width * step;
  };
  if (pixels.size() != outputSize(colorType, r.outWidth(), r.outHeight())) {
    return testing::AssertionFailure() << "the decode failed";
  }
  for (uint32_t y = 0; y < r.outHeight(); ++y) {
    for (uint32_t x = 0; x < r.outWidth(); ++x) {
      const auto [sx, sy] = source.at(x, y);
      const uint8_t* got = &pixels[y * rowBytes(r.outWidth()) + x * step];
      const uint8_t* want = &full[sy * rowBytes(r.width) + sx * step];
      if (!std::equal(got, got + std::max(size, 1U), want)) {
        return testing::AssertionFailure()
               << "pixel " << x << ", " << y << " is not that of image pixel " << sx << ", " << sy;
      }
    }
  }
  return testing::AssertionSuccess();
}

Bytes njpgDecode(ByteSpan jpeg, uint32_t colorType, const Reduction& r) {
  Bytes pixels(outputSize(colorType, r.outWidth(), r.outHeight()), 0xA5);
  if (!NjpgDecodeBuffer(jpeg.data(), pixels.data(), static_cast<uint32_t>(jpeg.size()),
                        static_cast<int32_t>(colorType), static_cast<int32_t>(r.sampleSize))) {
    return {};
  }
  return pixels;
}

Bytes galleryDecode(ByteSpan jpeg, uint32_t colorType, const Reduction& r) {
  DecodeRequest request{};
  request.sampleSize = static_cast<int32_t>(r.sampleSize);
  Bytes pixels(outputSize(colorType, r.outWidth(), r.outHeight()), 0xA5);
  const bool decoded = NxDecodeImage(jpeg.data(), pixels.data(), static_cast<int32_t>(jpeg.size()),
                                     colorType, &request, 1);
  return decoded ? pixels : Bytes{};
}

// The region decoder's road: a kept decoder with its region map.
Bytes regionDecode(ByteSpan jpeg, uint32_t colorType, const Reduction& r) {
  const Source source(jpeg, SourceKind::Memory, colorType, NALVO_OPTION_KEEP_STATE);
  if (NALVODRUV_ScanHuffmanInfo(source.job()) != 1) return {};
  const uint32_t width = r.outWidth(), height = r.outHeight();
  Bytes pixels(outputSize(colorType, width, height), 0xA5);
  if (!NALVODRUV_DecodeRegion(source.job(), pixels.data(), width, height, NALVO_PACK_PAIR(0, 0),
                              NALVO_PACK_PAIR(width, height), r.sampleSize)) {
    return {};
  }
  return pixels;
}

// Bands of two rows, which the band decoder needs to be even.
Bytes bandDecode(ByteSpan jpeg, uint32_t colorType, const Reduction& r) {
  const Source source(jpeg, SourceKind::Memory, colorType);
  source.job()->sampleSize = static_cast<int32_t>(r.sampleSize);
  const uint32_t width = r.outWidth(), height = r.outHeight();
  if (NALVODRUV_PrepareJPEGIter(source.job(), width, height) != NALVO_BAND_DONE) return {};
  Bytes pixels(outputSize(colorType, width, height), 0xA5);
  int result = NALVO_BAND_MORE;
  while (result == NALVO_BAND_MORE) {
    result = NALVODRUV_DecodeJPEGIter(source.job(), pixels.data(), width, height, 0, 2);
  }
  return result == NALVO_BAND_DONE ? pixels : Bytes{};
}

struct Fixture {
  const Layout& layout;
  uint32_t width, height;
  Bytes jpeg;
};

const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> all = [] {
    std::vector<Fixture> made;
    for (const Layout& layout : kLayouts) {
      for (const uint32_t width : kSides) {
        for (const uint32_t height : kSides) {
          made.push_back({layout, width, height, flatMcus(width, height, layout)});
        }
      }
    }
    return made;
  }();
  return all;
}

TEST(SmallOutput, EveryRoadShowsTheBlocksOfItsScale) {
  for (const auto& [layout, width, height, jpeg] : fixtures()) {
    for (const uint32_t colorType : kYcbcrColorTypes) {
      const Bytes full = mustDecode(jpeg, {width, height, colorType});
      for (const uint32_t sampleSize : kSampleSizes) {
        const Reduction r{width, height, sampleSize};
        SCOPED_TRACE(testing::Message()
                     << layout.switches << ", " << width << " x " << height << " at 1/"
                     << sampleSize << " in color type " << colorType);
        const std::optional<Bytes> whole =
            decodeJpeg(jpeg, {r.outWidth(), r.outHeight(), colorType, 0, int32_t(sampleSize)});
        ASSERT_TRUE(whole);
        EXPECT_TRUE(showsBlocks(*whole, colorType, full, {r, layout, true}));
        // With a longer side within the reduction, the output size alone leads to it.
        if (std::max(width, height) >= sampleSize) {
          EXPECT_EQ(decodeJpeg(jpeg, {r.outWidth(), r.outHeight(), colorType}), whole);
        }
        if (width < sampleSize || height < sampleSize) continue;
        // Below 1/8 a picture of two pixels or more each way may be an area resize of 1/8.
        if (sampleSize <= 8 || r.outWidth() == 1 || r.outHeight() == 1) {
          EXPECT_EQ(njpgDecode(jpeg, colorType, r), whole);
          Bytes pixels(whole->size());
          ASSERT_EQ(
              NalvoDecodeBuffer(jpeg.data(), pixels.data(), static_cast<uint32_t>(jpeg.size()),
                                colorType, static_cast<int32_t>(sampleSize)),
              1);
          EXPECT_EQ(pixels, whole);
        }
        const Reduction rounded{width, height, sampleSize, true};
        const bool galleryType =
            colorType == NALVO_COLOR_RGBA8888 || colorType == NALVO_COLOR_RGB565;
        if (galleryType &&
            (sampleSize <= 8 || rounded.outWidth() == 1 || rounded.outHeight() == 1)) {
          EXPECT_TRUE(showsBlocks(galleryDecode(jpeg, colorType, rounded), colorType, full,
                                  {rounded, layout, true}));
        }
        // I420 takes its chroma from other pixels of each square of four in bands, and in regions
        // below 1/8, which pick the same blocks as whole pictures only from MCUs 16 pixels wide.
        const bool sameChroma = colorType != NALVO_COLOR_I420;
        if (sameChroma) {
          EXPECT_EQ(bandDecode(jpeg, colorType, r), whole);
        }
        const Bytes region = regionDecode(jpeg, colorType, r);
        EXPECT_TRUE(showsBlocks(region, colorType, full, {r, layout, false}));
        if (sampleSize <= 8 || (layout.mcuWidth == 16 && sameChroma)) {
          EXPECT_EQ(region, whole);
        }
      }
    }
  }
}

TEST(SmallOutput, TurnedPicturesShowTheBlocksOfTheirScale) {
  for (const auto& [layout, width, height, jpeg] : fixtures()) {
    const Bytes turned = withExifOrientation(jpeg, 6);
    for (const uint32_t colorType : {NALVO_COLOR_RGB565, NALVO_COLOR_RGBA8888}) {
      const Bytes full = mustDecode(jpeg, {width, height, colorType});
      for (const uint32_t sampleSize : kSampleSizes) {
        const Reduction r{width, height, sampleSize};
        if (r.outWidth() > 1 && r.outHeight() > 1) continue;
        SCOPED_TRACE(testing::Message()
                     << layout.switches << ", " << width << " x " << height << " at 1/"
                     << sampleSize << " in color type " << colorType);
        Bytes pixels = mustDecode(turned, {r.outHeight(), r.outWidth(), colorType,
                                           NALVO_OPTION_EXIF_ROTATE, int32_t(sampleSize)});
        ASSERT_EQ(nalvo_rotate(pixels.data(), r.outHeight(), r.outWidth(), colorType, 270), 1);
        EXPECT_TRUE(showsBlocks(pixels, colorType, full, {r, layout, true}));
      }
    }
  }
}

TEST(SmallOutput, EqualsTheReferenceDecoder) {
  for (const auto& [layout, width, height, jpeg] : fixtures()) {
    for (const uint32_t sampleSize : {2, 4, 8}) {
      if (width < sampleSize || height < sampleSize) continue;
      const Reduction r{width, height, sampleSize};
      SCOPED_TRACE(testing::Message() << layout.switches << ", " << width << " x " << height
                                      << " at 1/" << sampleSize);
      const Picture reference = referenceRgba(jpeg, sampleSize);
      ASSERT_GE(reference.width, r.outWidth());
      ASSERT_GE(reference.height, r.outHeight());
      EXPECT_TRUE(bytesMatch(
          njpgDecode(jpeg, NALVO_COLOR_RGBA8888, r),
          cropPixels(reference.pixels, reference.width, 4, 0, 0, r.outWidth(), r.outHeight())));
    }
  }
}

TEST(SmallOutput, EqualsTheReferenceDecoderOnAPictureOfOneBlock) {
  SKIP_WITHOUT_CORPUS();
  const Bytes jpeg = readFile(corpusPath("jpeg/jpg-size-8x8.jpg"));
  const Picture reference = referenceRgba(jpeg, 8);
  ASSERT_EQ(reference.pixels.size(), 4U);
  EXPECT_TRUE(bytesMatch(njpgDecode(jpeg, NALVO_COLOR_RGBA8888, {8, 8, 8}), reference.pixels));
  EXPECT_TRUE(bytesMatch(regionDecode(jpeg, NALVO_COLOR_RGBA8888, {8, 8, 8}), reference.pixels));
}

}  // namespace
}  // namespace nalvo::test
