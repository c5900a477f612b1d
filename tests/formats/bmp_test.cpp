// The BMP decoder against plain formulas.
#include "nalvo/bmp.h"

#include <gmock/gmock.h>

#include "formats/common/row_source.h"
#include "formats/job_decoding.h"
#include "support/bmp_fixtures.h"
#include "support/log_capture.h"

namespace nalvo::test {
namespace {

// Packs raw pixel values into BMP files, decodes them and compares the bytes with pictures that
// plain formulas give for the same values. randomBmp() returns a file together with its picture,
// and helpers then resize, turn, place or convert that picture as the request demands. The
// run-length tests use one short file written by hand, because its skipped pixels and overlong
// runs need exact codes. Refused files must give no bytes, and their log output is checked as
// well.
constexpr uint32_t kRgba = NALVO_COLOR_RGBA8888;
constexpr uint32_t kColorTypes[] = {NALVO_COLOR_RGB565,   NALVO_COLOR_RGB888,
                                    NALVO_COLOR_ARGB8888, NALVO_COLOR_RGB565_ALPHA,
                                    NALVO_COLOR_RGBA8888, NALVO_COLOR_BGRA8888};

Bytes decode(ByteSpan file, const Request& request) {
  return decodeWith(NALVODRUVI_DecodeBMP, file, request);
}

Pixel paletteColor(const Bytes& palette, size_t index) {
  // Indices past the palette's end give opaque black. With 200 entries, index 200 is the first of
  // these.
  if (index * 3 >= palette.size()) return {0, 0, 0, 255};
  return {palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2], 255};
}

Pixel colorOf(const BmpRecipe& recipe, uint32_t value) {
  if (recipe.bitCount <= 8) return paletteColor(recipe.palette, value);
  // The colours are the low three bytes; the top byte of a 32-bit value is ignored and the pixel
  // is opaque.
  if (recipe.bitCount > 16) return {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), 255};
  Pixel pixel{0, 0, 0, 255};
  for (int i = 0; i < 3; ++i) {
    // Without masks the layout is 5-5-5, with 0x7C00 shifted down to 0x3E0 and 0x1F for green and
    // blue.
    const uint32_t mask = recipe.masks.empty() ? 0x7C00 >> (5 * i) : recipe.masks[i];
    // The shift moves the mask's top bit to bit 31, and the upper eight bits remain. Low bits are
    // filled with zeros, not repeated, so a full 5-bit channel gives 248 and a full 6-bit one 252.
    pixel[i] = (value & mask) << std::countl_zero(mask) >> 24;
  }
  return pixel;
}

struct Sample {
  Bytes file;
  Picture picture;
};

Sample randomBmp(BmpRecipe recipe, int32_t width, int32_t height) {
  recipe.width = width;
  recipe.height = height;
  // A negative height stores the rows from the top down, so the sign is dropped only where rows
  // are counted.
  std::vector<uint32_t> values(width * std::abs(height));
  std::memcpy(values.data(), randomBytes(values.size() * 4).data(), values.size() * 4);
  // Keeping the top bits makes each value fit its depth: a 1-bit value is shifted by 31 and leaves
  // 0 or 1, a 32-bit one is unchanged.
  for (uint32_t& value : values) value >>= 32 - recipe.bitCount;
  recipe.data = packBmpRows(recipe, values);
  return {makeBmp(recipe), paint(width, std::abs(height), [&](uint32_t x, uint32_t y) {
            return colorOf(recipe, values[y * width + x]);
          })};
}

// Compression 3 means that the file carries its own channel masks. The 8-bit kind has only 200 of
// 256 palette entries, so random indices also reach beyond the palette.
std::vector<BmpRecipe> everyKind() {
  return {{.bitCount = 1, .palette = randomBytes(2 * 3)},
          {.bitCount = 4, .palette = randomBytes(16 * 3)},
          {.bitCount = 8, .headerSize = 124, .palette = randomBytes(200 * 3)},
          {.bitCount = 16},
          {.bitCount = 16, .compression = 3, .masks = {0xF800, 0x7E0, 0x1F}},
          {.bitCount = 16, .compression = 3, .headerSize = 56, .masks = {0xF00, 0xF0, 0xF}},
          {.bitCount = 24},
          {.bitCount = 32},
          {.bitCount = 32, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}}};
}

TEST(Bmp, DecodesEveryDepthAndRowOrderIntoEveryColorType) {
  for (const BmpRecipe& recipe : everyKind()) {
    for (const int32_t height : {7, -7}) {
      // Thirteen pixels leave padding in most formats: at 24 bits a row has 39 bytes and is stored
      // in 40.
      const auto [file, picture] = randomBmp(recipe, 13, height);
      for (const uint32_t type : kColorTypes) {
        EXPECT_TRUE(bytesMatch(decode(file, {13, 7, type}), inColorType(picture, type)))
            << recipe.bitCount << " bits, height " << height << ", type " << type;
      }
    }
  }
}

TEST(Bmp, ReadsTheThreeBytePaletteOfACoreHeader) {
  const auto [file, picture] =
      randomBmp({.bitCount = 4, .headerSize = 12, .palette = randomBytes(16 * 3)}, 9, 5);
  EXPECT_TRUE(bytesMatch(decode(file, {9, 5}), picture.rgba));
}

TEST(Bmp, ScalesByQuarterPointsAtAnyRatio) {
  for (const BmpRecipe& recipe : everyKind()) {
    const auto [file, picture] = randomBmp(recipe, 23, -17);
    // The sizes cover strong and slight reduction, a single pixel, and enlargement by different
    // ratios in each direction.
    for (const auto& [width, height] : {std::pair{7u, 5u}, {22u, 16u}, {1u, 1u}, {50u, 90u}}) {
      const Picture expected = quarterResized(picture, width, height, recipe.bitCount == 32);
      EXPECT_TRUE(
          bytesMatch(decode(file, {width, height, kRgba, NALVO_OPTION_FIT_STRETCH}), expected.rgba))
          << recipe.bitCount << " bits to " << width;
    }
  }
}

TEST(Bmp, CountsScaledRowsInStoredOrder) {
  const auto [file, picture] = randomBmp({}, 20, 20);
  // The file stores its bottom row first, so expected rows are picked counting from the bottom:
  // flip, resize, flip back. As 20 to 6 is no whole ratio, counting from the top could pick other
  // rows.
  const auto flipped = [](const Picture& in) {
    return paint(in.width, in.height,
                 [&](uint32_t x, uint32_t y) { return in.at(x, in.height - 1 - y); });
  };
  EXPECT_TRUE(bytesMatch(decode(file, {6, 6}),
                         flipped(quarterResized(flipped(picture), 6, 6, false)).rgba));
}

TEST(Bmp, FitsTurnsAndCentres) {
  const auto [file, picture] = randomBmp({}, 20, -10);
  // The fitted size is the one before turning, and it never exceeds the 20 x 10 source. In the
  // case of 13 x 23 with one turn, 20 x 10 becomes 10 x 20 and is centred at (13 - 10) / 2 = 1 and
  // (23 - 20) / 2 = 1.
  const struct {
    uint32_t quarters, width, height;  // the request
    uint32_t fittedWidth, fittedHeight, left, top;
  } cases[] = {{0, 25, 15, 20, 10, 2, 2}, {0, 10, 10, 10, 5, 0, 2},  {0, 30, 4, 8, 4, 11, 0},
               {0, 13, 6, 13, 6, 0, 0},   {1, 13, 23, 20, 10, 1, 1}, {1, 10, 10, 10, 5, 2, 0},
               {2, 21, 13, 20, 10, 0, 1}, {3, 4, 30, 8, 4, 0, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.quarters << " turns into " << c.width << "x" << c.height);
    const Picture fitted =
        turnedClockwise(quarterResized(picture, c.fittedWidth, c.fittedHeight, false), c.quarters);
    Request request{c.width, c.height, kRgba, c.quarters * NALVO_OPTION_ROTATE_90};
    EXPECT_TRUE(
        bytesMatch(decode(file, request), placed(fitted, c.width, c.height, c.left, c.top).rgba));

    request.options |= NALVO_OPTION_FIT_PACKED;
    // A packed buffer has room for exactly the fitted pixels, so no margin is expected around
    // them.
    request.pixelCount = c.fittedWidth * c.fittedHeight;
    EXPECT_TRUE(bytesMatch(decode(file, request), fitted.rgba));
  }
}

TEST(Bmp, ReadsEveryKindOfSourceAndKeepsTheRowsOfACutFile) {
  auto [file, picture] = randomBmp({}, 100, -120);
  // A row takes 300 bytes. Removing 20 rows and one more byte leaves 99 whole rows, and the
  // incomplete hundredth must not appear.
  file.resize(file.size() - 20 * 300 - 1);
  const Picture kept{100, 99, cropPixels(picture.rgba, 100, 4, 0, 0, 100, 99)};
  for (const SourceKind kind : kAllSourceKinds) {
    EXPECT_TRUE(
        bytesMatch(decode(file, {100, 120, kRgba, 0, kind}), placed(kept, 100, 120, 0, 0).rgba));
    EXPECT_TRUE(bytesMatch(decode(file, {5, 6, kRgba, 0, kind}), decode(file, {5, 6})));
  }
}

TEST(Bmp, MakesNoRoomForARowThatTheFileCannotHold) {
  const Source source(makeBmp({.width = INT32_MAX, .data = Bytes(64)}), SourceKind::Stream);
  const auto run = [&source] {
    formats::RowSource rows;
    // The row length is computed as size_t because 2147483647 * 3 overflows 32 bits. Opening
    // succeeds, but the row must be refused before any memory is requested, which is why the count
    // of failed allocations below is 0.
    return rows.open(*source.io(), 54, size_t{INT32_MAX} * 3) && rows.row(0) == nullptr;
  };
  EXPECT_EQ(failEachAllocation(run, [](bool ended, bool) { EXPECT_TRUE(ended); }), 0);
}

TEST(Bmp, RefusesWhatItCannotDecode) {
  const auto logOf = [](BmpRecipe recipe, uint32_t type = kRgba) {
    recipe.data = Bytes(64);
    LogCapture log;
    EXPECT_EQ(decode(makeBmp(recipe), {4, 4, type}), Bytes());
    return log.take();
  };
  const Bytes palette(48);
  // These are refused without a log line. They include 4 bits with compression 2, although a
  // run-length image of 4 bits is decoded when it says compression 1, and masks in an order other
  // than red, green, blue.
  for (const BmpRecipe& recipe :
       std::vector<BmpRecipe>{{.bitCount = 2, .palette = palette},
                              {.bitCount = 64},
                              {.bitCount = 8},
                              {.bitCount = 4, .compression = 2, .palette = palette},
                              {.bitCount = 24, .compression = 1},
                              {.bitCount = 16, .compression = 3, .masks = {0x7E0, 0xF800, 0x1F}},
                              {.bitCount = 32, .compression = 3, .masks = {0xFF, 0xFF00, 0xFF0000}},
                              {.width = INT32_MIN},
                              {.width = 1000, .height = 1},
                              {INT32_MAX, INT32_MAX, 8, 1, 40, {}, palette}}) {
    EXPECT_THAT(logOf(recipe), testing::IsEmpty());
  }
  EXPECT_THAT(logOf({}, NALVO_COLOR_GRAY), testing::IsEmpty());
  EXPECT_THAT(logOf({.headerSize = 16}),
              testing::ElementsAre("4 NJPEG: DRUVI_BMP_Initialize : lineBytes is zero"));
  EXPECT_THAT(logOf({.width = 3, .height = 0}),
              testing::ElementsAre("4 NJPEG: DRUVI_BMP_Initialize : imgWidth 3, imgHeight 0\n"));
}

// 6 x 4, with runs and literals that pass the right edge and a move that skips pixels.
struct RunLengthBmp : testing::Test {
  static constexpr int kSkipped = -1;
  // Rows are listed from the top, while the codes in the file fill the picture from the bottom.
  static constexpr int kIndices[4][6] = {{kSkipped, kSkipped, kSkipped, 9, 9, kSkipped},
                                         {8, kSkipped, kSkipped, kSkipped, kSkipped, kSkipped},
                                         {2, 3, 4, 5, 6, 7},
                                         {1, 1, 1, 1, 1, 1}};
  const Bytes palette = randomBytes(16 * 3);
  // The run of 200 is cut to 6 pixels. The next row takes literals 2, 3, 4 and then 5, 6, 7,
  // dropping 8 and 9 at the edge; each literal has a zero byte that pads it to an even length.
  // After a single 8, the move goes 2 right and 1 up, so the two 9s land at columns 3 and 4 of the
  // top row. The 5, 5 after the end code must be ignored.
  const Bytes file = makeBmp({6, 4, 8, 1, 40, {}, palette, {200, 1, 0, 0,  // a long run
                                                            0,   3, 2, 3, 4, 0, 0, 5, 5, 6, 7, 8,
                                                            9,   0, 0, 0,  // two literals
                                                            1,   8, 0, 2, 2, 1, 2, 9, 0, 1, 5, 5}});

  Picture picture(Pixel skipped) const {
    return paint(6, 4, [&](uint32_t x, uint32_t y) {
      return kIndices[y][x] == kSkipped ? skipped : paletteColor(palette, kIndices[y][x]);
    });
  }
};

TEST_F(RunLengthBmp, IsPlacedLikeAnyOtherOneToOne) {
  for (const SourceKind kind : kAllSourceKinds) {
    for (uint32_t quarters = 0; quarters < 4; ++quarters) {
      const Picture turned = turnedClockwise(picture(kUntouchedPixel), quarters);
      EXPECT_TRUE(
          bytesMatch(decode(file, {8, 8, kRgba, quarters * NALVO_OPTION_ROTATE_90, kind}),
                     placed(turned, 8, 8, (8 - turned.width) / 2, (8 - turned.height) / 2).rgba));
    }
  }
}

TEST_F(RunLengthBmp, IsStretchedWhenScaledUnlessTheBufferIsPacked) {
  // The quarter turn comes last, so the sizes passed in are those before turning: a request for 5
  // x 3 needs 3 x 5. Keeping the proportions of 6 x 4 would give 3 x 2, which is what the packed
  // request expects.
  const auto expected = [this](uint32_t width, uint32_t height, uint32_t type) {
    return inColorType(turnedClockwise(quarterResized(picture({}), width, height, true), 1), type);
  };
  for (const uint32_t type : {NALVO_COLOR_RGB565, NALVO_COLOR_RGB888}) {
    Request request{5, 3, type, NALVO_OPTION_ROTATE_90};
    EXPECT_TRUE(bytesMatch(decode(file, request), expected(3, 5, type)));
    request.options |= NALVO_OPTION_FIT_PACKED;
    request.pixelCount = 3 * 2;
    EXPECT_TRUE(bytesMatch(decode(file, request), expected(3, 2, type)));
  }
  const Bytes white = makeBmp({2, 1, 8, 1, 40, {}, Bytes(3, 255), {2, 0}});
  // The value 252 fits four samples that are each divided by 4 before they are added: 255 / 4 =
  // 63, and 4 * 63 = 252, in alpha too.
  EXPECT_EQ(decode(white, {1, 1, kRgba, NALVO_OPTION_FIT_STRETCH}), Bytes(4, 252));
}

TEST_F(RunLengthBmp, TakesNibblesInAFourBitImage) {
  // The run of three alternates between its two nibbles and gives 1, 2, 1. The literal gives 3, 4,
  // 5, and its last nibble is only filler.
  const Bytes nibbles = makeBmp({6, 1, 4, 1, 40, {}, palette, {3, 0x12, 0, 3, 0x34, 0x50}});
  const Picture expected = paint(6, 1, [this](uint32_t x, uint32_t) {
    return paletteColor(palette, std::array{1, 2, 1, 3, 4, 5}[x]);
  });
  EXPECT_TRUE(bytesMatch(decode(nibbles, {6, 1}), expected.rgba));
}

TEST_F(RunLengthBmp, SurvivesEveryCut) {
  // Headers take 54 bytes, the palette 16 * 4 and the first run 2, so output starts at a size of
  // 120. Shorter files must give nothing.
  const size_t firstRun = 54 + 16 * 4 + 2;
  for (size_t size = 1; size < file.size(); ++size) {
    EXPECT_EQ(decode(ByteSpan(file).first(size), {6, 4}).empty(), size < firstRun) << size;
  }
}

TEST_F(RunLengthBmp, FailsCleanlyWithoutMemory) {
  // The run-length and the plain file are both tried, at half size so that scaling is included.
  expectCleanAllocationFailures(NALVODRUVI_DecodeBMP, file, {3, 2});
  expectCleanAllocationFailures(NALVODRUVI_DecodeBMP, randomBmp({}, 6, 4).file, {3, 2});
}

}  // namespace
}  // namespace nalvo::test
