// What the PNG tests share: the kinds of file, and libpng's pixels under the alpha rule.
#pragma once

#include <cmath>

#include "formats/picture.h"
#include "formats/png/region.h"
#include "support/png_fixtures.h"

namespace nalvo::test {

// Every colour type and depth, with and without tRNS and interlacing.
inline std::vector<PngRecipe> everyPngKind(uint32_t width, uint32_t height) {
  // The depths that PNG allows for each colour type. With interlacing and tRNS they give 11 * 4 +
  // 4 * 2 = 52 kinds.
  const std::pair<int, std::vector<int>> depths[] = {{PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},
                                                     {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
                                                     {PNG_COLOR_TYPE_RGB, {8, 16}},
                                                     {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
                                                     {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}}};
  std::vector<PngRecipe> kinds;
  for (const auto& [type, typeDepths] : depths) {
    for (const int depth : typeDepths) {
      for (const bool interlaced : {false, true}) {
        kinds.push_back({width, height, type, depth, interlaced, false});
        // PNG forbids a tRNS chunk in types that already have an alpha channel.
        if (type & PNG_COLOR_MASK_ALPHA) continue;
        kinds.push_back({width, height, type, depth, interlaced, true});
      }
    }
  }
  return kinds;
}

inline testing::Message describe(const PngRecipe& kind) {
  return testing::Message() << kind.width << "x" << kind.height << " type " << kind.colorType
                            << " depth " << kind.bitDepth << " interlaced " << kind.interlaced
                            << " tRNS " << kind.transparency;
}

// Turns libpng's straight pixels into what the decoder should give. The order of the rules
// matters: key and fully transparent pixels become zero first, then files with tRNS keep their
// colours, and the remaining ones are multiplied by alpha.
inline Picture expectedPicture(ByteSpan file) {
  const PngPixels plain = readPngPlainly(file).value();
  const Picture picture{plain.width, plain.height, plain.rgba};
  return paint(plain.width, plain.height, [&](uint32_t x, uint32_t y) {
    Pixel pixel = picture.at(x, y);
    const auto& key = plain.wideKey;
    // A 16-bit key is compared by its high bytes, since the pixels have eight bits: a green of
    // 0x0304 matches 3.
    const bool isKey = key && pixel[0] == key->red >> 8 && pixel[1] == key->green >> 8 &&
                       pixel[2] == key->blue >> 8;
    if (isKey || pixel[3] == 0) return Pixel{};
    if (plain.hasTransparencyChunk) return pixel;
    // Rounds to nearest: 200 at alpha 128 is 100.39 and becomes 100.
    for (int i = 0; i < 3; ++i) pixel[i] = std::lround(pixel[i] * pixel[3] / 255.0);
    return pixel;
  });
}

// The output, or nothing on failure.
inline Bytes decodePng(ByteSpan file, uint32_t width, uint32_t height, uint32_t sample = 1,
                       uint32_t type = NALVO_COLOR_RGBA8888) {
  // A copy of exactly the span's size. For a cut file, the bytes after the cut would otherwise
  // still lie in memory behind it.
  const Bytes exact(file.begin(), file.end());
  Bytes out(size_t{width} * height * (type == NALVO_COLOR_RGB565 ? 2 : 4), kUntouched);
  const int result =
      decodeNPNG(exact.data(), exact.size(), npng_read_fn, out.data(), width, height, sample, type);
  return result != 0 ? out : Bytes();
}

inline formats::png::TileIndexPtr indexPng(const Bytes& file,
                                           uint32_t type = NALVO_COLOR_RGBA8888) {
  return formats::png::TileIndexPtr(
      onBuildTileIndexNPNG(file.data(), file.size(), npng_read_fn, type));
}

// The output, or nothing on failure.
inline Bytes decodePngRegion(const formats::png::TileIndexPtr& index, uint32_t x, uint64_t y,
                             uint32_t width, uint64_t height, uint32_t sample = 1) {
  // A sample of 0 is sized like 1, which also keeps it out of the divisions below.
  const uint32_t step = std::max(sample, 1u);
  // Incomplete steps are dropped: 11x14 at sample 4 gives 2x3 pixels.
  Bytes out((width / step) * (height / step) * 4, kUntouched);
  // Each pair travels in one 64-bit value, the horizontal number in the low half. y and height are
  // uint64_t because shifting a 32-bit value by 32 is undefined.
  const int result =
      onDecodeNPNGSubset(index.get(), out.data(), x | y << 32, width | height << 32, sample);
  return result != 0 ? out : Bytes();
}

}  // namespace nalvo::test
