// The bilinear resize against its four-term formula.
#include "support/log_capture.h"
#include "support/simd_targets.h"
#include "transform/resize/resize_case.h"

namespace nalvo::test {
namespace {

struct Point {
  int position;
  uint32_t fraction;
};

// Maps an output coordinate back to a source coordinate, split into a whole part and a fraction in
// 4096ths. For 13 pixels enlarged to 50, output 7 lands at 1.82, giving position 1 and fraction
// 3358.
Point pointOf(int output, int source, int resized) {
  const float position = float(source) / float(resized) * float(output);
  const int whole = int(position);
  // From source - 2 on, the fraction is dropped and the pixel is copied unblended. This also keeps
  // halved chroma inside its plane: in a source 10 wide, position 8 would otherwise ask for chroma
  // column 4 + 1, but the columns end at 4. Sources one or two pixels wide are never blended.
  return {whole, whole >= source - 2 ? 0 : uint32_t((position - float(whole)) * 4096)};
}

Bytes expectedBilinear(uint32_t type, const Bytes& source, const ResizeCase& c) {
  // Starts black because pixels outside the placed picture are expected to be cleared, not left as
  // they were.
  Bytes canvas = blackImage(type, c.canvasWidth, c.canvasHeight);
  // The source planes take the stride as their width, so stepping down a row skips the padding.
  const auto from = planesOf(type, c.stride, c.sourceHeight),
             to = planesOf(type, c.canvasWidth, c.canvasHeight);
  // A negative x or y fails the condition at once, so the expected canvas stays wholly black.
  for (size_t p = 0; p < to.size() && c.x >= 0 && c.y >= 0; ++p) {
    const int step = p ? 2 : 1;
    // Clips at the bottom edge. A picture placed beyond the canvas gives a count of zero or less,
    // and nothing is drawn.
    for (int y = 0; y < std::min(c.height, c.canvasHeight - c.y); y += step) {
      for (int x = 0; x < std::min(c.width, c.canvasWidth - c.x); x += step) {
        // Chroma positions come from luma coordinates and luma sizes and are halved afterwards,
        // while the fraction is used unhalved. Scaling the chroma plane by its own size would give
        // other results for odd sizes.
        const Point across = pointOf(x, c.sourceWidth, c.width),
                    down = pointOf(y, c.sourceHeight, c.height);
        for (int byte = 0; byte < to[p].unit; ++byte) {
          uint32_t sum = 0;
          for (const auto [right, below] : {std::array{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
            const uint32_t weight = (right ? across.fraction : 4096 - across.fraction) *
                                    (below ? down.fraction : 4096 - down.fraction);
            // A neighbour without weight may lie outside the plane, as in a 1x1 source, so it must
            // not be read.
            if (weight) {
              sum += weight * source[from[p].at(across.position / step + right,
                                                down.position / step + below, byte)];
            }
          }
          // The four weights add up to 4096 * 4096, or 2 to the 24th, so the shift returns to byte
          // range and truncates. The largest sum, 255 times that, still fits in 32 bits. An odd
          // place rounds down for chroma: x = 3 starts at column 1.
          canvas[to[p].at(c.x / step + x / step, c.y / step + y / step, byte)] = sum >> 24;
        }
      }
    }
  }
  return canvas;
}

constexpr uint32_t kTypes[] = {NALVO_COLOR_RGBA8888, NALVO_COLOR_I420, NALVO_COLOR_NV21};

Bytes resized(uint32_t type, const Bytes& source, const ResizeCase& c) {
  // The marker fill makes any byte the resize fails to write show up in the comparison.
  Bytes out = c.unwrittenCanvas(type);
  nx_bilinear(source.data(), out.data(), c.sourceWidth, c.sourceHeight, c.width, c.height, type,
              nullptr);
  return out;
}

TEST(Bilinear, FollowsTheFormulaWholeAndInBands) {
  const ResizeCase cases[] = {{1, 1, 3, 2},       {2, 2, 4, 4},     {67, 45, 20, 13},
                              {13, 7, 50, 33},    {9, 16, 5, 1023}, {9, 16, 5, 1024},
                              {4, 3301, 3, 1100}, {700, 4, 2101, 3}};
  for (const ResizeCase& c : cases) {
    for (const uint32_t type : kTypes) {
      const Bytes source = c.randomSource(type), expected = expectedBilinear(type, source, c);
      // The expectation is computed once, outside the lambda, because every SIMD target has to
      // give the same bytes.
      forEachSimdTarget(
          [&] { EXPECT_TRUE(bytesMatch(resized(type, source, c), expected)) << c.name(type); });
    }
  }
}

TEST(Bilinear, SameSizeIsACopy) {
  const ResizeCase c{37, 21, 37, 21};
  for (const uint32_t type : kTypes) {
    // Compares with a second call of randomSource, so randomBytes has to repeat its bytes for an
    // equal size.
    EXPECT_EQ(resized(type, c.randomSource(type), c), c.randomSource(type));
  }
}

TEST(Bilinear, RequestPlacesAndClips) {
  // The first case has padded rows, the next two run over the canvas edges, and the last two, at x
  // = 7 of 6 and y = -1, must leave only black.
  const ResizeCase cases[] = {{40, 30, 10, 9, 20, 20, 3, 5, 47},
                              {10, 10, 95, 30, 100, 21, 10, 1},
                              {6, 16, 9, 1500, 7, 200, 1, 3},
                              {8, 8, 4, 4, 6, 6, 7, 0},
                              {8, 8, 4, 4, 6, 6, 0, -1}};
  for (const ResizeCase& c : cases) {
    for (const uint32_t type : kTypes) {
      const Bytes source = c.randomSource(type);
      Bytes out = c.unwrittenCanvas(type);
      const TransformRequest request = c.request(type, source, out);
      // The 1x1 source size and the RGB565 type contradict the request on purpose: the result can
      // match only if the request's own values are used.
      nx_bilinear(source.data(), out.data(), 1, 1, c.width, c.height, NALVO_COLOR_RGB565, &request);
      EXPECT_TRUE(bytesMatch(out, expectedBilinear(type, source, c))) << c.name(type);
    }
  }
}

TEST(Bilinear, LargeReductionsHalveFirst) {
  // Each pair is the output width and the number of halvings expected before the final resize. The
  // counts are listed, not computed, so they pin the points where the number changes.
  for (const auto [width, halvings] : {std::array{41, 0}, {32, 1}, {26, 2}, {17, 2}, {16, 3}}) {
    for (const uint32_t type : kTypes) {
      const ResizeCase c{161, 163, width, width};
      const Bytes source = c.randomSource(type);
      Bytes expected = source, out = c.unwrittenCanvas(type);
      for (int i = 0; i < halvings; ++i) {
        // Each halving rounds down. For width 16 the chain is 161x163, 80x81, 40x40, 20x20, then
        // 16x16.
        expected = resized(type, expected, {161 >> i, 163 >> i, 80 >> i, 81 >> i});
      }
      nx_bilinear_ex(source.data(), out.data(), 161, 163, width, width, type);
      EXPECT_EQ(out, resized(type, expected, {161 >> halvings, 163 >> halvings, width, width}))
          << c.name(type);
    }
  }
}

TEST(Bilinear, RefusalsWriteNothing) {
  const Bytes source = randomBytes(64);
  Bytes out(64, kUnwritten);
  LogCapture log;
  nx_bilinear(source.data(), out.data(), 4, 4, 2, 2, NALVO_COLOR_RGB565, nullptr);
  nx_bilinear(source.data(), out.data(), 4, 4, 2, 2, NALVO_COLOR_ARGB8888, nullptr);
  nx_bilinear_ex(source.data(), out.data(), 4, 4, 0, 2, NALVO_COLOR_RGBA8888);
  EXPECT_EQ(out, Bytes(64, kUnwritten));
  // Only the zero width is logged. The two unsupported types are refused silently, and a line from
  // them would fail this comparison.
  EXPECT_EQ(log.take(),
            std::vector<std::string>{"4 NRESIZE: wdt : 4, hgt : 4, reWdt : 0, reHgt : 2"});
}

}  // namespace
}  // namespace nalvo::test
