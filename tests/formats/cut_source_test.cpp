// BMP, GIF and WBMP sources that end early: a decode succeeds only when it got to some pixels.
#include "formats/gif_colors.h"
#include "formats/job_decoding.h"
#include "nalvo/bmp.h"
#include "nalvo/gif.h"
#include "support/bmp_fixtures.h"

namespace nalvo::test {
namespace {

constexpr uint32_t kWidth = 4;
constexpr uint32_t kHeight = 6;
constexpr Pixel kInk{200, 100, 50, 255};
constexpr Pixel kUnset{0, 0, 0, 0};  // how a first frame shows its canvas

// ---- BMP ----

Bytes withoutLast(Bytes file) {
  file.pop_back();
  return file;
}

// kWidth x kHeight pixels of kInk, stored bottom-up unless `topDown`, cut after `rows` rows.
Bytes inkBmp(size_t rows, bool topDown = false) {
  Bytes data;
  for (size_t i = 0; i < rows * kWidth; ++i) data.insert(data.end(), {kInk[2], kInk[1], kInk[0]});
  const int32_t height = topDown ? -int32_t{kHeight} : int32_t{kHeight};
  return makeBmp({.width = kWidth, .height = height, .data = data});
}

// RLE8 codes for a kWidth x kHeight picture whose palette entry 1 is kInk.
Bytes runLengthBmp(const Bytes& codes) {
  Bytes palette(2 * 3);
  std::copy_n(kInk.begin(), 3, palette.begin() + 3);
  return makeBmp({kWidth, kHeight, 8, 1, 40, {}, palette, codes});
}

// ---- GIF ----

constexpr uint8_t kClearCode = 128;
constexpr uint8_t kEndCode = 129;
constexpr uint8_t kBackground = 0;

Bytes gifPaletteOf128() {
  Bytes palette;
  for (int i = 0; i < 128; ++i)
    palette.insert(palette.end(), {uint8_t(i * 2), uint8_t(255 - i), 7});
  return palette;
}

uint8_t gifIndex(uint32_t x, uint32_t y) { return 1 + x + y * kWidth; }

// With 8-bit codes that never outgrow their size, each code is one byte and one pixel, so the
// sub-blocks can end between rows. Each block holds these rows, the first also the clear code, and
// the file is cut two bytes into block `cutIn`.
Bytes gifOfRows(const std::vector<std::vector<uint32_t>>& blocks, size_t cutIn = SIZE_MAX) {
  Bytes file = makeGif(kWidth, kHeight, {}, kBackground, gifPaletteOf128());
  Bytes image{0x2C, 0, 0, 0, 0, kWidth, 0, kHeight, 0, 0, 7};
  size_t cut = SIZE_MAX;
  for (size_t b = 0; b < blocks.size(); ++b) {
    Bytes codes;
    if (b == 0) codes.push_back(kClearCode);
    for (const uint32_t y : blocks[b]) {
      for (uint32_t x = 0; x < kWidth; ++x) codes.push_back(gifIndex(x, y));
    }
    if (b + 1 == blocks.size()) codes.push_back(kEndCode);
    if (b == cutIn) cut = file.size() - 1 + image.size() + 1 + 2;
    image.push_back(codes.size());
    image.insert(image.end(), codes.begin(), codes.end());
  }
  image.push_back(0);
  file.insert(file.end() - 1, image.begin(), image.end());
  if (cut < file.size()) file.resize(cut);
  return file;
}

Bytes gifCutInBlock(size_t block) { return gifOfRows({{0, 1}, {2, 3}, {4, 5}}, block); }

Picture gifRows(uint32_t rows, Pixel below) {
  const Bytes palette = gifPaletteOf128();
  return paint(kWidth, kHeight, [&](uint32_t x, uint32_t y) {
    return y < rows ? gifColor(gifIndex(x, y), palette) : below;
  });
}

Pixel gifBackground() { return gifColor(kBackground, gifPaletteOf128()); }

// One animated frame, with the record released as a player would.
int decodeFirstFrame(DecInfo* job, void* out, uint32_t width, uint32_t height) {
  const int result = NALVODRUVI_DecodeAGIF(job, out, width, height);
  NALVODRUVI_DeleteGIFInfo(job);
  return result;
}

// ---- The table ----

struct Case {
  const char* name;
  JobDecoder decoder;
  Bytes file;
  Size request;
  int result;
  Bytes pixels;  // the whole buffer afterwards
  uint32_t options = 0;
};

Bytes untouched(Size size) { return Bytes(size_t{size.width} * size.height * 4, kUntouched); }

Bytes uniform(Size size, Pixel pixel) {
  return paint(size.width, size.height, [pixel](uint32_t, uint32_t) { return pixel; }).rgba;
}

// Rows [first, end) of an otherwise untouched kWidth x kHeight buffer hold kInk.
Bytes inkRows(uint32_t first, uint32_t end) {
  return paint(kWidth, kHeight,
               [=](uint32_t, uint32_t y) { return y >= first && y < end ? kInk : kUntouchedPixel; })
      .rgba;
}

std::vector<Case> cases() {
  constexpr Size kWhole{kWidth, kHeight};
  constexpr Size kHalf{kWidth / 2, kHeight / 2};
  constexpr uint32_t kStretch = NALVO_OPTION_FIT_STRETCH;
  const auto bmp = NALVODRUVI_DecodeBMP;
  const auto gif = NALVODRUVI_DecodeGIF;
  return {
      {"bmp without a row", bmp, inkBmp(0), kWhole, 0, untouched(kWhole)},
      {"bmp with part of a row", bmp, withoutLast(inkBmp(1)), kWhole, 0, untouched(kWhole)},
      {"bmp cut after two rows", bmp, inkBmp(2), kWhole, 1, inkRows(kHeight - 2, kHeight)},
      {"top-down bmp cut after two rows", bmp, inkBmp(2, true), kWhole, 1, inkRows(0, 2)},
      {"scaled bmp without a row", bmp, inkBmp(0), kHalf, 0, untouched(kHalf), kStretch},
      // Output row 0 takes stored rows 0 and 1: one is not enough.
      {"scaled bmp short of its first output row", bmp, inkBmp(1), kHalf, 0, untouched(kHalf),
       kStretch},
      {"scaled bmp cut after one output row", bmp, inkBmp(3), kHalf, 1,
       placed(paint(2, 1, [](uint32_t, uint32_t) { return kInk; }), 2, 3, 0, 2).rgba, kStretch},
      {"rle without codes", bmp, runLengthBmp({}), kWhole, 0, untouched(kWhole)},
      {"rle cut inside its first code", bmp, runLengthBmp({4}), kWhole, 0, untouched(kWhole)},
      {"rle cut after codes that skip", bmp, runLengthBmp({0, 0, 0, 2, 1}), kWhole, 0,
       untouched(kWhole)},
      {"scaled rle without codes", bmp, runLengthBmp({}), kHalf, 0, untouched(kHalf), kStretch},
      {"rle cut after a run", bmp, runLengthBmp({4, 1, 0}), kWhole, 1,
       inkRows(kHeight - 1, kHeight)},
      {"rle that skips to its end", bmp, runLengthBmp({0, 1}), kWhole, 1, untouched(kWhole)},
      {"rle that moves past its top", bmp, runLengthBmp({0, 2, 0, kHeight}), kWhole, 1,
       untouched(kWhole)},
      {"scaled rle that skips to its end", bmp, runLengthBmp({0, 1}), kHalf, 1,
       uniform(kHalf, {0, 0, 0, 0}), kStretch},
      {"gif cut in its first block", gif, gifCutInBlock(0), kWhole, 0,
       uniform(kWhole, gifBackground())},
      {"gif cut after two rows", gif, gifCutInBlock(1), kWhole, 1,
       gifRows(2, gifBackground()).rgba},
      // Output rows 0, 1 and 2 show screen rows 1, 3 and 5.
      {"scaled gif cut before its first output row", gif, gifOfRows({{0}, {1, 2}}, 1), kHalf, 0,
       uniform(kHalf, gifBackground())},
      {"gif whose codes end before a pixel", gif, gifOfRows({{}}), kWhole, 1,
       uniform(kWhole, gifBackground())},
      {"gif frame cut in its first block", decodeFirstFrame, gifCutInBlock(0), kWhole, 0,
       uniform(kWhole, kUnset)},
      {"gif frame cut after two rows", decodeFirstFrame, gifCutInBlock(1), kWhole,
       NALVO_GIF_LAST_FRAME, gifRows(2, kUnset).rgba},
      {"wbmp without a row", NALVODRUVI_DecodeWBMP, makeWbmp(kWidth, kHeight, {}), kWhole, 0,
       untouched(kWhole)},
  };
}

TEST(CutSource, SucceedsOnlyWithPixelsInEveryKindOfSource) {
  for (const Case& c : cases()) {
    for (const SourceKind kind : kAllSourceKinds) {
      SCOPED_TRACE(testing::Message() << c.name << ", source " << int(kind));
      const Source source(c.file, kind, NALVO_COLOR_RGBA8888, c.options);
      Bytes out = untouched(c.request);
      EXPECT_EQ(c.decoder(source.job(), out.data(), c.request.width, c.request.height), c.result);
      EXPECT_TRUE(bytesMatch(out, c.pixels));
    }
  }
}

}  // namespace
}  // namespace nalvo::test
