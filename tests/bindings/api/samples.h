// One small picture in each raster format, and the decodes that the tests of this folder share.
#pragma once

#include <gmock/gmock.h>

#include <optional>

#include "nalvo/nalvo.h"
#include "support/bmp_fixtures.h"
#include "support/gif_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/pictures.h"

namespace nalvo::test {

constexpr uint32_t kWidth = 203;
constexpr uint32_t kHeight = 101;

inline const auto kRasterTypes = testing::Values(NALVO_IMAGE_JPEG, NALVO_IMAGE_PNG, NALVO_IMAGE_BMP,
                                                 NALVO_IMAGE_GIF, NALVO_IMAGE_WBMP);

inline Bytes sampleFile(int type, uint32_t width = kWidth, uint32_t height = kHeight) {
  switch (type) {
    case NALVO_IMAGE_JPEG:
      return makeJpeg(width, height);
    case NALVO_IMAGE_PNG:
      return encodePng(makeScene(width, height, 3), width, height, 3);
    case NALVO_IMAGE_BMP:
      return encodeBmp(makeScene(width, height), width, height);
    case NALVO_IMAGE_GIF:
      return makeGif(width, height,
                     {{.width = static_cast<int>(width), .height = static_cast<int>(height)}});
    default:
      return makeWbmp(width, height, randomBytes(size_t{width} * height));
  }
}

// Runs `decode(pixels)` over two backgrounds, so that an unwritten byte shows. Empty on failure.
template <typename Decode>
Bytes decodedBy(size_t size, Decode decode) {
  Bytes dark(size, 0x11), light(size, 0xEE);
  if (!decode(dark.data()) || !decode(light.data())) return {};
  EXPECT_TRUE(bytesMatch(dark, light)) << "not every byte was written";
  return dark;
}

inline Bytes wholeRgba(ByteSpan file, uint32_t width = kWidth, uint32_t height = kHeight) {
  return decodedBy(size_t{width} * height * 4, [&](uint8_t* pixels) {
    return NalvoDecodeBuffer(file.data(), pixels, file.size(), NALVO_COLOR_RGBA8888, 1);
  });
}

// Takes over a block that the library returned. Empty for null.
inline Bytes adopt(uint8_t* block, size_t size) {
  const MallocPtr<uint8_t> owner(block);
  return block ? Bytes(block, block + size) : Bytes();
}

}  // namespace nalvo::test
