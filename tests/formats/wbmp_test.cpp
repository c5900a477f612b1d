// The WBMP decoder against plain formulas.
#include "formats/job_decoding.h"
#include "nalvo/bmp.h"
#include "support/bmp_fixtures.h"

namespace nalvo::test {
namespace {

Bytes decode(ByteSpan file, const Request& request) {
  return decodeWith(NALVODRUVI_DecodeWBMP, file, request);
}

struct Wbmp : testing::Test {
  // One byte stands for one pixel, and its low bit decides between black and white. The members
  // below read bits when they are built, so it must be declared first. A width of 130 leaves the
  // last byte of each packed row partly filled.
  const Bytes bits = randomBytes(130 * 9);
  const Bytes file = makeWbmp(130, 9, bits);
  const Picture picture = paint(130, 9, [this](uint32_t x, uint32_t y) {
    return bits[y * 130 + x] & 1 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255};
  });
};

TEST_F(Wbmp, CentresRoundingUpAndIgnoresRotation) {
  for (const SourceKind kind : {SourceKind::Memory, SourceKind::Path}) {
    for (const uint32_t type : {NALVO_COLOR_RGB888, NALVO_COLOR_RGBA8888, NALVO_COLOR_BGRA8888}) {
      // The spare 3 columns and 1 row are halved rounding up, which puts the picture at 2, 1.
      EXPECT_TRUE(bytesMatch(decode(file, {133, 10, type, NALVO_OPTION_ROTATE_90, kind}),
                             inColorType(placed(picture, 133, 10, 2, 1), type)));
    }
  }
}

TEST_F(Wbmp, ScalesByQuarterPoints) {
  // The picture keeps its shape: 9 * 50 / 130 gives 3 rows, and the 3 spare ones put it at row 2.
  // Below, 130 * 4 / 9 gives 57 columns, placed at column 2.
  EXPECT_TRUE(bytesMatch(decode(file, {50, 6}),
                         placed(quarterResized(picture, 50, 3, true), 50, 6, 0, 2).rgba));
  EXPECT_TRUE(bytesMatch(decode(file, {60, 4}),
                         placed(quarterResized(picture, 57, 4, true), 60, 4, 2, 0).rgba));
  EXPECT_TRUE(bytesMatch(decode(file, {20, 40, NALVO_COLOR_RGBA8888, NALVO_OPTION_FIT_STRETCH}),
                         quarterResized(picture, 20, 40, true).rgba));
}

TEST_F(Wbmp, HasTwoWhitesInRgb565) {
  // An unscaled white is 0xFFDF, with the lowest green bit clear. The scaled one, averaged from
  // four pixels, is 0xFFFF.
  EXPECT_EQ(decode(makeWbmp(1, 1, Bytes{1}), {1, 1, NALVO_COLOR_RGB565}), (Bytes{0xDF, 0xFF}));
  EXPECT_EQ(decode(makeWbmp(2, 2, Bytes(4, 1)), {1, 1, NALVO_COLOR_RGB565}), (Bytes{0xFF, 0xFF}));
}

TEST_F(Wbmp, ReadsSidesOfManyBytes) {
  // Sizes come in groups of seven bits, and a set top bit announces another. The eight 0x80 bytes
  // add nothing, so the width is 1.
  EXPECT_EQ(decode(Bytes{0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 1, 1, 0x80}, {1, 1}),
            Bytes(4, 255));
  EXPECT_EQ(decode(makeWbmp(20'001, 1, Bytes(20'001, 1)), {20'001, 1}), Bytes(20'001 * 4, 255));
}

TEST_F(Wbmp, RefusesBadHeadersCutFilesAndOtherSources) {
  const Request stretched{2, 2, NALVO_COLOR_RGBA8888, NALVO_OPTION_FIT_STRETCH};
  // The headers fail on type, fixed byte, zero width, zero height and an unfinished height. The
  // width of 2^32 + 1 would pass for 1 if cut to 32 bits.
  for (const Bytes& bad :
       {Bytes{1, 0, 1, 1, 0}, Bytes{0, 0x80, 1, 1, 0}, Bytes{0, 0, 0, 1, 0}, Bytes{0, 0, 1, 0, 0},
        Bytes{0, 0, 1, 0x81, 0x81}, Bytes{0, 0, 0x90, 0x80, 0x80, 0x80, 1, 1, 0},  // 2^32 + 1 wide
        makeWbmp(1 << 19, 1 << 16, Bytes(8))}) {  // 2^32 bytes of rows
    EXPECT_EQ(decode(bad, stretched), Bytes());
  }
  // Unlike a PNG, a cut WBMP shows no partial picture: each shorter length is refused.
  for (size_t size = 1; size < file.size(); ++size) {
    EXPECT_EQ(decode(ByteSpan(file).first(size), stretched), Bytes());
  }
  EXPECT_EQ(decode(file, {130, 9, NALVO_COLOR_ARGB8888}), Bytes());
  EXPECT_EQ(decode(file, {130, 9, NALVO_COLOR_RGBA8888, 0, SourceKind::File}), Bytes());
  EXPECT_EQ(decode(file, {130, 9, NALVO_COLOR_RGBA8888, 0, SourceKind::Stream}), Bytes());
}

TEST_F(Wbmp, FailsCleanlyWithoutMemory) {
  expectCleanAllocationFailures(NALVODRUVI_DecodeWBMP, file, {50, 6});
}

}  // namespace
}  // namespace nalvo::test
