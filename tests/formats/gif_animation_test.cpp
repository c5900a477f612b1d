// Animated GIFs against a plain compositor, and the adaptor functions.
#include "formats/gif_colors.h"
#include "nalvo/gif.h"
#include "support/sources.h"

namespace nalvo::test {
namespace {

constexpr Pixel kClearWhite{255, 255, 255, 0};

// A job that releases its GIF.
struct Player : Source {
  using Source::Source;
  // Runs before the Source base is destroyed, so the job still exists, and it covers tests that
  // stop between frames.
  ~Player() { NALVODRUVI_DeleteGIFInfo(job()); }

  // Refills the whole buffer first, so a pixel that the decoder skips shows as kUntouched and not
  // as the previous frame.
  int next(uint32_t width, uint32_t height) {
    shown.assign(size_t{width} * height * 4, kUntouched);
    return NALVODRUVI_DecodeAGIF(job(), shown.data(), width, height);
  }

  Bytes shown;
};

// Shows `frame` over `canvas`, and then disposes of it.
Picture compose(Picture& canvas, const GifFrame& frame) {
  const Bytes indices = indicesOf(frame);
  const auto covers = [&](int x, int y) {
    return x >= frame.left && x < frame.left + frame.width && y >= frame.top &&
           y < frame.top + frame.height;
  };
  const Picture shown = paint(canvas.width, canvas.height, [&](int x, int y) {
    if (!covers(x, y)) return canvas.at(x, y);
    const uint8_t index = indices[(y - frame.top) * frame.width + x - frame.left];
    return index == frame.transparentIndex ? canvas.at(x, y) : gifColor(index, frame.palette);
  });
  // The new canvas is painted in full before it is assigned, so the lambda still reads the old
  // one. Disposal 3 keeps that old canvas, 2 clears the frame's rectangle, and 0 and 1 keep what
  // was shown.
  canvas = paint(canvas.width, canvas.height, [&](int x, int y) {
    if (!covers(x, y) || frame.disposal == 3) return canvas.at(x, y);
    if (frame.disposal == 2) return frame.transparentIndex < 0 ? kClearWhite : Pixel{};
    return shown.at(x, y);
  });
  return shown;
}

// Every disposal with and without transparency, some of them interlaced or off the 16 x 12 screen.
std::vector<GifFrame> busyFrames() {
  std::vector<GifFrame> frames;
  for (int i = 0; i < 16; ++i) {
    // Frame 5 covers columns 12 to 18, past the last column, 15. Frame 7 covers rows 9 to 14, past
    // the last row, 11.
    GifFrame frame{.left = i * 5 % 13, .top = i * 7 % 10, .width = 7, .height = 3 + i % 4};
    frame.indices = randomBytes(frame.width * frame.height, i);
    for (uint8_t& index : frame.indices) index %= 4;
    frame.interlaced = i % 3 == 0;
    if (i % 5 == 1) frame.palette = randomBytes(4 * 3, i);
    frame.disposal = i % 4;
    // This changes only after all four disposals have passed, so the 16 frames give each of the
    // eight pairings twice.
    frame.transparentIndex = i / 4 % 2 == 0 ? 2 : -1;
    frame.delay = i % 4 * 3;
    frames.push_back(frame);
  }
  // Both lie wholly outside the screen: they change no pixel but still count as frames.
  frames.push_back({.left = 2, .top = 40, .width = 3, .height = 3});
  frames.push_back({.left = 40, .top = 2, .width = 3, .height = 3});
  return frames;
}

TEST(AnimatedGif, ComposesEveryFrameAtAnySize) {
  const std::vector<GifFrame> frames = busyFrames();
  Bytes file = makeGif(16, 12, frames);
  const Bytes afterTrailer = makeGif(16, 12, {{}});
  // A second GIF follows the trailer, yet the last of `frames` must still come back as the last
  // frame.
  file.insert(file.end(), afterTrailer.begin(), afterTrailer.end());

  for (const auto& [width, height] : {std::pair{16u, 12u}, {7u, 5u}, {37u, 29u}}) {
    Player player(file, SourceKind::Trickle, NALVO_COLOR_RGBA8888, NALVO_OPTION_FIT_STRETCH);
    Picture canvas{16, 12, Bytes(16 * 12 * 4)};
    for (size_t i = 0; i < frames.size(); ++i) {
      const bool last = i + 1 == frames.size();
      ASSERT_EQ(player.next(width, height), last ? NALVO_GIF_LAST_FRAME : NALVO_GIF_MORE_FRAMES);
      // After a frame the job holds the delay of the one to come, in milliseconds where the file
      // counts hundredths of a second: frame 1 has delay 3, so frame 0 leaves 30.
      EXPECT_EQ(player.job()->format.gifDelay, last ? 0u : frames[i + 1].delay * 10u);
      // compose also moves the canvas on, so it must run exactly once for each frame, in order.
      // Scaling follows composing at screen size.
      EXPECT_TRUE(
          bytesMatch(player.shown, nearestResized(compose(canvas, frames[i]), width, height).rgba))
          << "frame " << i << " at width " << width;
    }
    EXPECT_EQ(player.next(width, height), NALVO_GIF_FAILED);
  }
}

TEST(AnimatedGif, FailsForABadFrameASmallBufferOrAnotherColorType) {
  const GifFrame frame{.width = 4, .height = 4};
  Bytes file = makeGif(4, 4, {frame, frame});
  EXPECT_EQ(Player(file, SourceKind::Memory, NALVO_COLOR_RGB565).next(4, 4), NALVO_GIF_FAILED);

  Player player(file);
  EXPECT_EQ(player.next(4, 4), NALVO_GIF_MORE_FRAMES);
  // The refused call must not use up the second frame, which the next call still gets.
  EXPECT_EQ(player.next(4, 3), NALVO_GIF_FAILED);
  EXPECT_EQ(player.next(4, 4), NALVO_GIF_LAST_FRAME);

  // Before it come 13 bytes of header and screen descriptor, 256 palette entries and a 10-byte
  // image descriptor. Codes would start at 13 bits, above GIF's limit of 12.
  file[13 + 256 * 3 + 10] = 12;  // the first frame's code size
  Player damaged(file);
  EXPECT_EQ(damaged.next(4, 4), NALVO_GIF_FAILED);
  EXPECT_EQ(damaged.job()->format.decoder, nullptr);
}

TEST(GifAdaptor, DecodesAStillPictureAtASampleSize) {
  const Bytes file = makeGif(20, 3, {{.width = 20, .height = 3}});
  for (const uint32_t type : {NALVO_COLOR_RGB565, NALVO_COLOR_RGB888, NALVO_COLOR_INDEXED}) {
    const Player player(file, SourceKind::Memory, type, NALVO_OPTION_FIT_STRETCH);
    DecInfo* job = player.job();
    Bytes expected(10 * 2 * packedPixelSize(colorTypeOf(*job)));
    Bytes out(expected.size());
    ASSERT_EQ(NALVODRUVI_DecodeGIF(job, expected.data(), 10, 2), 1);

    ASSERT_EQ(NALVODRUVI_ParseGIFHeader_SKIA(job->io, job, 1, 0), 1);
    // Without SetGIF in between the decode fails, and it also ends what the header call began:
    // SetGIF then fails until the header is parsed again.
    EXPECT_EQ(NALVODRUVI_DecodeGIF(job, out.data(), 10, 2), 0);
    EXPECT_EQ(NALVODRUVI_SetGIF_SKIA(job, 10, 2), 0);

    ASSERT_EQ(NALVODRUVI_ParseGIFHeader_SKIA(job->io, job, 1, 0), 1);
    ASSERT_EQ(NALVODRUVI_ParseGIFHeader_SKIA(job->io, job, 4, 0), 1);
    // 20 / 4 is 5, while 3 / 4 would be 0 and is raised to 1.
    EXPECT_EQ(std::tuple(job->imageWidth, job->outputWidth, job->outputHeight),
              std::tuple(20u, 5u, 1u));
    // A refused size leaves the parsed header usable, so the next call can still replace 5 x 1
    // with 10 x 2.
    EXPECT_EQ(NALVODRUVI_SetGIF_SKIA(job, 0, 2), 0);
    ASSERT_EQ(NALVODRUVI_SetGIF_SKIA(job, 10, 2), 1);
    ASSERT_EQ(NALVODRUVI_DecodeGIF(job, out.data(), 10, 2), 1);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(job->format.decoder, nullptr);
  }
}

TEST(GifAdaptor, StartsANewCanvasWithEachSize) {
  const std::vector<GifFrame> frames{{1, 1, 2, 2}, {0, 2, 3, 1}};
  Player player(makeGif(4, 4, frames));
  ASSERT_EQ(NALVODRUVI_ParseGIFHeader_SKIA(player.io(), player.job(), 1, 0), 1);
  for (const auto& [frame, side] : {std::pair{frames[0], 2u}, {frames[1], 9u}}) {
    ASSERT_EQ(NALVODRUVI_SetGIF_SKIA(player.job(), side, side), 1);
    ASSERT_NE(player.next(side, side), NALVO_GIF_FAILED);
    // The model canvas is new for each size too: the first frame must leave no trace under the
    // second.
    Picture canvas = paint(4, 4, [](uint32_t, uint32_t) { return kClearWhite; });
    EXPECT_TRUE(bytesMatch(player.shown, nearestResized(compose(canvas, frame), side, side).rgba));
  }
}

TEST(GifAdaptor, DescribesTheNextImage) {
  const GifFrame frame{.palette = {3, 4, 5, 0, 0, 0}, .transparentIndex = 1, .delay = 7};
  const Player player(makeGif(1, 1, {frame}), SourceKind::Memory, NALVO_COLOR_BGRA8888);
  std::array<uint32_t, 3> facts{};
  EXPECT_EQ(NALVODRUVI_GetColorInfo(player.job(), &facts[0], &facts[1], &facts[2]), 0);
  EXPECT_EQ(NALVODRUVI_GetColorMap(player.job()), nullptr);

  ASSERT_EQ(NALVODRUVI_ParseGIFHeader_SKIA(player.io(), player.job(), 1, 1), 1);
  EXPECT_EQ(NALVODRUVI_GetColorInfo(player.job(), &facts[0], &facts[1], &facts[2]), 1);
  EXPECT_EQ(facts, (std::array{2u, 1u, 70u}));
  // The order of these two calls matters. Blue 5 has lost its lowest bit and become 4, and the
  // first and third bytes trade places between one call and the next.
  EXPECT_EQ(NALVODRUVI_GetColorMap(player.job())[0], 0xFF040403);
  EXPECT_EQ(NALVODRUVI_GetColorMap(player.job())[0], 0xFF030404);
}

TEST(GifAdaptor, HandsOutArraysOfUpToFourBuffers) {
  EXPECT_EQ(NALVODRUVI_SetDecodeAGIFBuffer(nullptr, nullptr, 5), nullptr);
  void** array = NALVODRUVI_SetDecodeAGIFBuffer(nullptr, nullptr, 4);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(std::count(array, array + 4, nullptr), 4);
  // The buffer sits in the last slot behind three nulls, so releasing it takes the full count of
  // 4.
  array[3] = NALVODRUV_OsMalloc(8);
  NALVODRUVI_DeleteGIFInfo_SKIA(array, 4);
}

}  // namespace
}  // namespace nalvo::test
