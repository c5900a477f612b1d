// Still GIFs that giflib wrote, and hand-made damage.
#include "nalvo/gif.h"

#include "formats/gif_colors.h"
#include "formats/job_decoding.h"

namespace nalvo::test {
namespace {

constexpr uint32_t kRgba = NALVO_COLOR_RGBA8888;
constexpr uint32_t kIndexed = NALVO_COLOR_INDEXED;
// 6 bytes of header, 7 of screen descriptor and a global palette of 256 entries. It holds only for
// files with a palette of that size, so not for gifOfCodes.
constexpr size_t kFirstBlock = 13 + 256 * 3;

Bytes decode(ByteSpan file, const Request& request) {
  return decodeWith(NALVODRUVI_DecodeGIF, file, request);
}

// The frame alone at its own size: its left and top are ignored, and callers place it on the
// screen themselves.
Picture pictureOf(const GifFrame& frame) {
  const Bytes indices = indicesOf(frame);
  return paint(frame.width, frame.height, [&](uint32_t x, uint32_t y) {
    const uint8_t index = indices[y * frame.width + x];
    return index == frame.transparentIndex ? Pixel{} : gifColor(index, frame.palette);
  });
}

// A 4 x 1 image of four colours whose data is these 3-bit codes: 4 clears, 5 ends, 6 is next free.
Bytes gifOfCodes(const std::vector<uint32_t>& codes, uint8_t minimumCodeSize = 2) {
  uint32_t bits = 0;
  // GIF packs codes from the lowest bit up: {4, 1, 6, 2} becomes 0x058C, stored as 0x8C, 0x05.
  // Only two bytes are written, so at most five codes fit.
  for (size_t i = 0; i < codes.size(); ++i) bits |= codes[i] << (3 * i);
  Bytes file = makeGif(4, 1, {}, 3, Bytes(4 * 3));
  file.insert(file.end() - 1, {0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, minimumCodeSize, 2, uint8_t(bits),
                               uint8_t(bits >> 8), 0});
  return file;
}

TEST(Gif, GivesBackTheIndicesThatWereWritten) {
  std::vector<GifFrame> frames{
      {.width = 150, .height = 120},  // fills the string table several times
      {.width = 1, .height = 3000, .indices = Bytes(3000, 7)},  // a string spans many rows
      {.width = 300, .height = 200, .indices = makeScene(300, 200, 1)}};
  for (int height = 1; height <= 10; ++height) {
    // The four interlace passes start at rows 0, 4, 2 and 1, so heights below 5 leave at least one
    // pass without rows.
    frames.push_back({.width = 3, .height = height, .interlaced = true});
  }
  for (const GifFrame& frame : frames) {
    const Bytes file = makeGif(frame.width, frame.height, {frame});
    for (const SourceKind kind : kAllSourceKinds) {
      const Request request{uint32_t(frame.width), uint32_t(frame.height), kIndexed, 0, kind};
      EXPECT_TRUE(bytesMatch(decode(file, request), indicesOf(frame))) << frame.height;
    }
  }
}

TEST(Gif, WritesAFrameOverItsBackgroundInEveryColorType) {
  const Bytes palette{255, 255, 255, 11, 22, 33, 101, 151, 201, 0, 0, 0};
  GifFrame frame{.left = 1, .width = 2, .indices = {0, 1}, .palette = palette};
  const Bytes opaque = makeGif(3, 1, {frame}, 2);
  // Column 0 lies outside the frame and shows background entry 2. The first byte of each pixel
  // loses its lowest bit, so 101 becomes 100; in BGRA that byte is blue.
  EXPECT_EQ(decode(opaque, {3, 1}),
            (Bytes{100, 151, 201, 255, 254, 255, 255, 255, 10, 22, 33, 255}));
  EXPECT_EQ(decode(opaque, {3, 1, NALVO_COLOR_BGRA8888}),
            (Bytes{200, 151, 101, 255, 254, 255, 255, 255, 32, 22, 11, 255}));
  // 101, 151 and 201 shrink to 12, 37 and 25, which pack to 0x64B9, low byte first.
  EXPECT_EQ(decode(opaque, {3, 1, NALVO_COLOR_RGB565}), (Bytes{0xB9, 0x64, 255, 255, 0xA4, 0x08}));
  EXPECT_EQ(decode(opaque, {3, 1, kIndexed}), (Bytes{2, 0, 1}));
  EXPECT_EQ(decode(opaque, {3, 1, NALVO_COLOR_ARGB8888}), Bytes());

  frame.transparentIndex = 1;
  const Bytes transparent = makeGif(3, 1, {frame}, 2);
  // With a transparent index, the uncovered column no longer shows entry 2 but counts as
  // transparent too.
  EXPECT_EQ(decode(transparent, {3, 1}), (Bytes{0, 0, 0, 0, 254, 255, 255, 255, 0, 0, 0, 0}));
  // Without alpha the two cases part: the uncovered column takes the colour of transparent entry
  // 1, while the frame's own transparent pixel is black.
  EXPECT_EQ(decode(transparent, {3, 1, NALVO_COLOR_RGB888}),
            (Bytes{11, 22, 33, 255, 255, 255, 0, 0, 0}));
  EXPECT_EQ(decode(transparent, {3, 1, kIndexed}), (Bytes{1, 0, 1}));
}

TEST(Gif, FitsCentresAndScalesByNearestNeighbour) {
  const GifFrame frame{.width = 20, .height = 10, .interlaced = true};
  const Bytes file = makeGif(20, 10, {frame}, 9);
  const Picture picture = pictureOf(frame);
  const Picture reduced = nearestResized(picture, 7, 3);
  EXPECT_TRUE(bytesMatch(decode(file, {23, 13}), placed(picture, 23, 13, 1, 1, gifColor(9)).rgba));
  // Width 7 allows a height of 7 * 10 / 20, cut to 3, and (8 - 3) / 2 puts it at row 2. The
  // rotation option changes nothing here.
  EXPECT_TRUE(bytesMatch(decode(file, {7, 8, kRgba, NALVO_OPTION_ROTATE_90}),
                         placed(reduced, 7, 8, 0, 2, gifColor(9)).rgba));
  EXPECT_TRUE(
      bytesMatch(decode(file, {7, 8, kRgba, NALVO_OPTION_FIT_PACKED, SourceKind::Memory, 7 * 3}),
                 reduced.rgba));
  EXPECT_TRUE(bytesMatch(decode(file, {47, 33, kRgba, NALVO_OPTION_FIT_STRETCH}),
                         nearestResized(picture, 47, 33).rgba));
}

TEST(Gif, ClipsFramesToTheScreen) {
  for (const GifFrame& frame :
       std::vector<GifFrame>{{6, 4, 5000, 9}, {12, 0, 4, 4}, {0, 12, 4, 4}}) {
    // The first frame shows only 4 of its 5000 columns. The other two miss the screen entirely,
    // which still succeeds and shows just the background.
    const Bytes file = makeGif(10, 10, {frame});
    const Picture screen = placed(pictureOf(frame), 10, 10, frame.left, frame.top, gifColor(0));
    EXPECT_TRUE(bytesMatch(decode(file, {10, 10}), screen.rgba));
    EXPECT_TRUE(bytesMatch(decode(file, {5, 5}), nearestResized(screen, 5, 5).rgba));
  }
}

TEST(Gif, RefusesCodesThatAreNotDefined) {
  const Request request{4, 1, kIndexed};
  // Code 6 is used while it is being defined: the previous string plus its own first index, so 1,
  // 1.
  EXPECT_EQ(decode(gifOfCodes({4, 1, 6, 2}), request), (Bytes{1, 1, 1, 2}));
  // No pixel at all is still a success and leaves the background, index 3.
  EXPECT_EQ(decode(gifOfCodes({4, 4, 5}), request), Bytes(4, 3));
  EXPECT_EQ(decode(gifOfCodes({4, 1, 7}), request), Bytes());
  EXPECT_EQ(decode(gifOfCodes({4, 6}), request), Bytes());
  EXPECT_EQ(decode(gifOfCodes({1, 1, 4, 6}), request), Bytes());
  EXPECT_EQ(decode(gifOfCodes({0}, 12), request), Bytes());
}

TEST(Gif, PassesOverUnknownExtensionsAndOversizedImages) {
  const GifFrame frame{.width = 4, .height = 4};
  // The sub-blocks hold 0x2C and 0x3B, which would start an image or end the file if they were not
  // skipped by length. The images are 0x7531, or 30001, wide, once without data and once with it.
  for (const Bytes& junk :
       {Bytes{0x21, 0x77, 3, 0x2C, 0x3B, 0x21, 0}, Bytes{0x2C, 0, 0, 0, 0, 0x31, 0x75, 1, 0, 0},
        Bytes{0x2C, 0, 0, 0, 0, 0x31, 0x75, 1, 0, 0, 8, 2, 0x2C, 0x3B, 0}}) {
    Bytes file = makeGif(4, 4, {frame});
    file.insert(file.begin() + kFirstBlock, junk.begin(), junk.end());
    EXPECT_EQ(decode(file, {4, 4, kIndexed}), indicesOf(frame));
  }
}

TEST(Gif, KeepsTheRowsOfAFileThatIsCutInsideASubBlock) {
  const GifFrame frame{.width = 20, .height = 20};
  const Bytes file = makeGif(20, 20, {frame});
  // The image descriptor and code size take 11 bytes, the first full sub-block 256 with its length
  // byte.
  const size_t secondLength = kFirstBlock + 11 + 256;
  for (size_t size = 1; size < file.size(); ++size) {
    const Bytes out = decode(ByteSpan(file).first(size), {20, 20, kIndexed});
    // A cut inside the first sub-block leaves no row to show.
    const bool refused = size <= secondLength + 1;
    ASSERT_EQ(out.empty(), refused) << size;
    if (size > secondLength + 1) {
      // At 9 bits a code, 255 bytes hold 226 whole codes, a clear and at least 225 pixels, so ten
      // rows of 20 are certain. Later rows depend on the cut.
      EXPECT_TRUE(std::equal(out.begin(), out.begin() + 200, indicesOf(frame).begin()));
    }
  }
}

TEST(Gif, FailsCleanlyWithoutMemory) {
  const Bytes file = makeGif(8, 8, {{.width = 8, .height = 8}});
  expectCleanAllocationFailures(NALVODRUVI_DecodeGIF, file, {4, 4});
  expectCleanAllocationFailures(NALVODRUVI_DecodeAGIF, file, {4, 4});
}

}  // namespace
}  // namespace nalvo::test
