// The functions beside the encoder that work on pixels alone: records, blending and RGB565 tables.
#include <gtest/gtest.h>

#include <cmath>

#include "jpeg/encode/api/rgb565_tables.h"
#include "support/encode_fixtures.h"

namespace nalvo::test {
namespace {

// Checks pixel helpers against values worked out by hand or by a plain formula. New records must
// encode like zeroed pictures of the same type, blending must hit the right pixels and refuse
// places outside the target, and the RGB565 tables must agree with floating-point arithmetic.
// Failing calls leave their reason in the shared debug_DruvCodecError, which has to be read before
// another call can replace it.
TEST(RawInfoRecord, HoldsWhatTheEncoderReads) {
  for (const int32_t type : kEncodableTypes) {
    RawInfo* raw = NALVODRUV_CreateRawInfo(7, 5, type);
    EXPECT_EQ(encodeJpeg(*raw), encodeJpeg(RawPicture(type, 7, 5, Bytes(pictureSize(type, 7, 5)))));
    NALVODRUV_DestroyRawInfo(raw);
  }
  EXPECT_EQ(NALVODRUV_CreateRawInfo(0, 5, NALVO_COLOR_GRAY), nullptr);
  EXPECT_EQ(NALVODRUV_CreateRawInfo(50'001, 5, NALVO_COLOR_GRAY), nullptr);
  EXPECT_EQ(debug_DruvCodecError, NALVO_ENCODE_BAD_GEOMETRY);
  RawInfo* unknown = NALVODRUV_CreateRawInfo(50'000, 1, 11);
  EXPECT_EQ(unknown->colorType, NALVO_COLOR_RGB565);
  EXPECT_EQ(debug_DruvCodecError, NALVO_ENCODE_UNSUPPORTED_LAYOUT);
  NALVODRUV_DestroyRawInfo(unknown);
}

TEST(Blend, MixesByAlphaAtItsPlace) {
  const Bytes rgba = {1, 2, 3, 255, 9, 9, 9, 0, 200, 0, 255, 128, 0, 0, 0, 64};
  Bytes rgb(3 * 3 * 2, 100);
  ASSERT_TRUE(
      NALVODRUV_CODEC_Blend(rgba.data(), rgb.data(), 2, 2, 3, 2, 1, 0, NALVO_BLEND_OVER_RGB888));
  // The 2 x 2 picture lands in columns 1 and 2. Alpha 255 copies, 0 keeps the 100s, and the rest
  // is rounded: (200 * 128 + 100 * 127) / 255 = 150.2 gives 150, and 100 * 191 / 255 = 74.9 gives
  // 75.
  EXPECT_EQ(
      rgb, (Bytes{100, 100, 100, 1, 2, 3, 100, 100, 100, 100, 100, 100, 150, 50, 178, 75, 75, 75}));

  // Each source pixel is a little-endian RGB565 value and an alpha byte. Half red over blue leaves
  // 15 of 31 in both channels, 0x780F.
  const Bytes red = {0x00, 0xF8, 128, 0x34, 0x12, 255};
  Bytes blue = {0x1F, 0, 0x1F, 0, 0x1F, 0};
  ASSERT_TRUE(
      NALVODRUV_CODEC_Blend(red.data(), blue.data(), 1, 2, 1, 3, 0, 1, NALVO_BLEND_OVER_RGB565));
  EXPECT_EQ(blue, (Bytes{0x1F, 0, 0x0F, 0x78, 0x34, 0x12}));
}

TEST(Blend, RefusesWhatDoesNotFit) {
  uint8_t pixels[64] = {};
  const auto errorOf = [&](int32_t x, int32_t y, int32_t mode) {
    return NALVODRUV_CODEC_Blend(pixels, pixels, 2, 2, 5, 4, x, y, mode) ? 0 : debug_DruvCodecError;
  };
  // The last place that fits: 3 + 2 = 5 columns and 2 + 2 = 4 rows.
  EXPECT_EQ(errorOf(3, 2, NALVO_BLEND_OVER_RGB888), 0);
  EXPECT_EQ(errorOf(0, 0, 7), NALVO_ENCODE_UNSUPPORTED_BLEND_MODE);
  // One step too far each way, a negative place, and places where adding the size would overflow
  // 32 bits.
  for (const auto& [x, y] : {std::pair{4, 2}, {3, 3}, {-1, 0}, {INT32_MAX, 0}, {0, INT32_MAX}}) {
    EXPECT_EQ(errorOf(x, y, NALVO_BLEND_OVER_RGB888), NALVO_ENCODE_BAD_GEOMETRY);
  }
}

uint16_t plainRgb565(int y, int cb, int cr) {
  const auto channel = [y](double offset) {
    // The chroma offset is rounded before luma is added, and only the sum is clamped.
    return std::clamp<int>(y + std::floor(offset + 0.5), 0, 255);
  };
  // Neutral chroma is 127 here, not 128; the tables are held to the same centre.
  cb -= 127;
  cr -= 127;
  return packRgb565(channel(1.402 * cr), channel(-0.71414 * cr - 0.34414 * cb),
                    channel(1.772 * cb));
}

TEST(Rgb565Tables, ConvertEveryPixelWithItsOwnChroma) {
  for (const auto& [width, height] : {std::pair{1, 1}, {1, 3}, {5, 3}, {6, 4}}) {
    const int pairs = (width + 1) / 2, chromaSize = pairs * ((height + 1) / 2);
    const Bytes source = randomBytes(width * height + 2 * chromaSize);
    const uint8_t* chroma = &source[width * height];
    std::vector<uint16_t> fromI420(width * height), fromNv21(width * height);
    encode::ruv_TabYUV420_to_RGB565(source.data(), width, height, fromI420.data());
    encode::ruv_TabNV21_to_RGB565(source.data(), width, height, fromNv21.data());
    for (int i = 0; i < width * height; ++i) {
      // In a 5 x 3 picture, pixel 14 is in row 2, column 4, so its block is 1 * 3 + 2 = 5, the
      // last of six.
      const int block = i / width / 2 * pairs + i % width / 2;
      EXPECT_EQ(fromI420[i], plainRgb565(source[i], chroma[block], chroma[chromaSize + block]));
      // NV21 puts Cr first in each pair, hence the exchanged indices.
      EXPECT_EQ(fromNv21[i], plainRgb565(source[i], chroma[2 * block + 1], chroma[2 * block]));
    }
  }
}

}  // namespace
}  // namespace nalvo::test
