// Rotation and mirroring against the plain mapping of each unit.
#include "transform/rotate/rotate.h"

#include "nalvo/transform.h"
#include "support/log_capture.h"
#include "support/pictures.h"
#include "support/simd_targets.h"
#include "transform/test_planes.h"

namespace nalvo::test {
namespace {

// `move` is an angle or a flip mode.
Bytes moved(const Bytes& image, uint32_t type, int width, int height, int move) {
  // A turn swaps width and height but keeps the size of each plane, so the result fits the same
  // number of bytes.
  Bytes out(image.size());
  for (const TestPlane& from : planesOf(type, width, height)) {
    // The turned plane begins at the same offset, with its sides exchanged.
    const TestPlane turned{from.offset, from.height, from.width, from.unit};
    for (int y = 0; y < from.height; ++y) {
      for (int x = 0; x < from.width; ++x) {
        const int backX = from.width - 1 - x, backY = from.height - 1 - y;
        // Quarter turns go clockwise. In a plane 5 wide and 7 high, the top left unit moves to (6,
        // 0) at 90 and to (0, 4) at 270. The last branch serves 180 as well as the flips: 180
        // matches neither flip test, so both coordinates are reversed.
        const size_t to = move == 90    ? turned.at(backY, x)
                          : move == 270 ? turned.at(y, backX)
                                        : from.at(move == NALVO_FLIP_TOP_BOTTOM ? x : backX,
                                                  move == NALVO_FLIP_LEFT_RIGHT ? y : backY);
        // Copies the unit whole, so the two bytes of an interleaved chroma pair keep their order.
        std::copy_n(&image[from.at(x, y)], from.unit, &out[to]);
      }
    }
  }
  return out;
}

using Mover = std::function<int(uint8_t*, int, int, uint32_t, int)>;

// Runs a mover over every mix of size, type and move on each SIMD target, and expects a return of
// 1 along with the bytes that moved works out.
void expectMoves(const Mover& mover, std::initializer_list<uint32_t> types,
                 std::initializer_list<int> moves) {
  // One entry has to spell out std::array, because the bare pairs take their type from it.
  for (const auto size :
       {std::array{1, 1}, {2, 10}, {5, 7}, {64, 32}, {53, 131}, {35, 513}, {3, 4001}}) {
    for (const uint32_t type : types) {
      for (const int move : moves) {
        const Bytes source = randomBytes(imageBytes(type, size[0], size[1]));
        const Bytes expected = moved(source, type, size[0], size[1], move);
        forEachSimdTarget([&] {
          // The mover works in place, so each target needs a fresh copy of the source.
          Bytes image = source;
          EXPECT_EQ(mover(image.data(), size[0], size[1], type, move), 1);
          EXPECT_TRUE(bytesMatch(image, expected))
              << size[0] << "x" << size[1] << ", type " << type << ", move " << move;
        });
      }
    }
  }
}

TEST(Rotate, TurnsEveryLayout) {
  expectMoves(nalvo_rotate,
              {NALVO_COLOR_RGB565, NALVO_COLOR_RGBA8888, NALVO_COLOR_I420, NALVO_COLOR_NV12},
              {90, 180, 270});
  // This function takes no colour type and its result is not looked at, so the wrapper adapts it
  // to Mover and returns 1 itself. Only the pixels are judged here.
  const auto fourByteForm = [](uint8_t* image, int width, int height, uint32_t, int degrees) {
    nalvo_rotate_8888_neon(image, width, height, degrees);
    return 1;
  };
  expectMoves(fourByteForm, {NALVO_COLOR_RGBA8888}, {90, 180, 270});
}

TEST(Flip, MirrorsEveryLayout) {
  // Both flip functions are held to the same mapping, so they must agree byte for byte.
  for (const auto flip : {nalvo_flip, nalvo_fast_flip}) {
    expectMoves(flip, {NALVO_COLOR_ARGB8888, NALVO_COLOR_I420, NALVO_COLOR_NV21},
                {NALVO_FLIP_TOP_BOTTOM, NALVO_FLIP_LEFT_RIGHT});
  }
}

TEST(Rotate, BlockKernelsTurnFourByFour) {
  const Bytes in = randomBytes(64);
  forEachSimdTarget([&] {
    for (const auto& [kernel, degrees] : {std::pair{&nalvo_rotate_4x4_90_neon, 90},
                                          {nalvo_rotate_4x4_180_neon, 180},
                                          {nalvo_rotate_4x4_270_neon, 270}}) {
      Bytes out(64);
      // The kernels take each row of four 4-byte pixels through its own pointer, 16 bytes apart
      // here, so the rows together form a packed 4x4 image that moved can check.
      kernel(&in[0], &in[16], &in[32], &in[48], &out[0], &out[16], &out[32], &out[48]);
      EXPECT_EQ(out, moved(in, NALVO_COLOR_RGBA8888, 4, 4, degrees));
    }
  });
}

TEST(Rotate, RefusalsLeaveTheBufferAlone) {
  const Bytes source = randomBytes(64);
  Bytes image = source;
  // The capture has to exist before the refused calls, whose messages it collects.
  LogCapture log;
  for (const auto rotate : {nalvo_rotate, nalvo_fast_rotate}) {
    EXPECT_EQ(rotate(image.data(), 4, 4, NALVO_COLOR_RGBA8888, 45), 0);
    EXPECT_EQ(rotate(image.data(), 4, -4, NALVO_COLOR_RGBA8888, 90), 0);
    // At four bytes a pixel this is 2 to the 31st bytes, one more than a signed 32-bit int can
    // hold. The buffer has only 64, so the refusal must come before any pixel is touched.
    EXPECT_EQ(rotate(image.data(), 32768, 16384, NALVO_COLOR_RGBA8888, 90), 0);
    EXPECT_EQ(rotate(nullptr, 4, 4, NALVO_COLOR_RGBA8888, 90), 0);
    EXPECT_EQ(rotate(image.data(), 4, 4, NALVO_COLOR_RGB888, 90), 0);
  }
  // Ten refused calls leave just two lines, one from each function, so the other refusals are
  // silent. The log is taken before the flips run, which leaves their messages unjudged.
  EXPECT_EQ(log.take(), (std::vector<std::string>{"4 NROTATE: [nalvo_rotate_90:96]",
                                                  "4 NROTATE: [nalvo_fast_rotate:96]"}));
  for (const auto flip : {nalvo_flip, nalvo_fast_flip}) {
    EXPECT_EQ(flip(image.data(), 4, 4, NALVO_COLOR_RGBA8888, 3), 0);
    // RGB565 can be rotated by nalvo_rotate, but both flips must refuse it.
    EXPECT_EQ(flip(image.data(), 4, 4, NALVO_COLOR_RGB565, NALVO_FLIP_LEFT_RIGHT), 0);
  }
  EXPECT_EQ(image, source);
}

}  // namespace
}  // namespace nalvo::test
