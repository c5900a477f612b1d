// Linearization against its formula in doubles.
#include "dng/pipeline/linearize/linearization_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/dng_errors.h"
#include "support/dng_images.h"
#include "support/simd_targets.h"

namespace nalvo::dng {
namespace {

using namespace test;

// Runs doLinearize on generated noise and compares the output with a model computed in doubles.
// levelsOf builds the levels, linearized puts them into a NalvoDngLinearizationInfo and returns
// the filled stage 2 image, and modelAt works out the same pixel from the raw image with the help
// of blackAt. They share kActive, 11 rows by 41 columns inside a 15 by 45 raw image, and blacks
// are counted from its corner, not from the raw image's. The other tests cover a region, refused
// levels, cancelling and levels parsed from an IFD.
constexpr NalvoDngRect kActive{2, 3, 13, 44};

NalvoDngImage linearized(const RawLevels& levels, const NalvoDngImage& raw,
                         const NalvoDngRect& active = kActive, const StageContext& context = {}) {
  NalvoDngLinearizationInfo info;
  info.levels = levels;
  info.activeArea = active;
  NalvoDngImage linear = std::move(*info.makeStage2Image(raw));
  // Checked here for all callers: a cancelled run returns false, a finished one true.
  EXPECT_EQ(info.doLinearize(context, raw, linear), !context.isCancelled());
  return linear;
}

RawLevels levelsOf(double black, double white, PatternSize repeat = {1, 1}, bool deltas = false) {
  RawLevels levels;
  levels.blackRepeat = repeat;
  levels.white.fill(white);
  // A 1 by 1 pattern gets the same black everywhere. For a larger one the noise is scaled by a
  // twentieth of the range, about 192 for 256 to 4095.
  const double ripple = repeat == PatternSize{1, 1} ? 0 : (white - black) / 20;
  for (uint32_t i = 0; i < 8 * 8 * 4; ++i) {
    levels.black[i / 32][i / 4 % 8][i % 4] = black + ripple * noiseAt(i, 0);
  }
  // There is one delta for each row and column of kActive, 11 and 41, so such levels fit only an
  // area of that size.
  for (uint32_t i = 0; deltas && i < kActive.width(); ++i) {
    if (i < kActive.height()) levels.rowDeltas.push_back(3 * noiseAt(i, 1) - 2);
    levels.columnDeltas.push_back(3 * noiseAt(i, 2) - 1);
  }
  return levels;
}

// Row and column count from the active area's corner. levelsOf fills both delta lists or neither,
// so looking at one is enough.
double blackAt(const RawLevels& levels, uint32_t row, uint32_t col, uint32_t plane) {
  return levels.black[row % levels.blackRepeat.rows][col % levels.blackRepeat.cols][plane] +
         (levels.rowDeltas.empty() ? 0 : levels.rowDeltas[row] + levels.columnDeltas[col]);
}

// The fraction of white, not clipped.
double modelAt(const RawLevels& levels, const NalvoDngImage& raw, int row, int col,
               uint32_t plane) {
  // The plane's highest black over the whole area sets the scale, so a pixel with a lower black
  // passes 1 before it reaches white. Starting at 0 keeps negative blacks from widening the range.
  double mostBlack = 0;
  for (uint32_t i = 0; i < kActive.height() * kActive.width(); ++i) {
    mostBlack =
        std::max(mostBlack, blackAt(levels, i / kActive.width(), i % kActive.width(), plane));
  }
  double value = samplesOf(raw)(row + kActive.top, col + kActive.left, plane);
  // Samples past the table take its last entry: with 100 squares, 120 reads entry 99, which is
  // 9801.
  if (!levels.table.empty()) value = levels.table[std::min<size_t>(value, levels.table.size() - 1)];
  return (value - blackAt(levels, row, col, plane)) * (1 / (levels.white[plane] - mostBlack));
}

TEST(Linearization, FollowsItsFormula) {
  RawLevels tabled = levelsOf(10, 9000);
  for (int i = 0; i < 100; ++i) tabled.table.push_back(i * i);
  struct Case {
    const char* name;
    PixelType type;
    uint32_t planes;
    double lowest;
    double span;
    RawLevels levels;
    double tolerance;
  };
  const std::vector<Case> cases{
      {"one table", PixelType::Uint16, 1, 0, 5000, levelsOf(256, 4095), 0},
      {"a short curve", PixelType::Uint16, 3, 0, 130, tabled, 0},
      {"pattern and deltas", PixelType::Uint16, 1, 0, 5000, levelsOf(256, 4095, {2, 3}, true), 1},
      {"rows alone", PixelType::Uint16, 4, 0, 5000, levelsOf(256, 4095, {3, 1}), 1},
      {"8 bits with a black", PixelType::Uint8, 1, 0, 256, levelsOf(16, 240), 1},
      {"a black close to white", PixelType::Uint16, 1, 59990, 99, levelsOf(6e4, 60070, {2, 2}), 1},
      {"32 bits", PixelType::Uint32, 2, 0, 4e9, levelsOf(1e8, 3e9, {2, 2}), 1e-6},
      {"floats", PixelType::Float, 1, 0, 200, levelsOf(10, 100, {2, 2}, true), 1e-6},
  };
  forEachSimdTarget([&] {
    for (const Case& c : cases) {
      const NalvoDngImage raw = imageOf(
          15, 45, c.planes, c.type,
          [&](int row, int col, uint32_t p) { return c.lowest + c.span * noiseAt(row, col, p); });
      const auto expected = [&](int row, int col, uint32_t plane) {
        const double value = modelAt(c.levels, raw, row, col, plane);
        // Floats may leave 0 to 1. Integers are clipped, and 8 and 16 bits are then scaled to
        // 65535 and rounded, so their tolerance of 1 is one output step, while 32 bits stay a
        // fraction.
        if (c.type == PixelType::Float) return value;
        const double clipped = std::clamp(value, 0.0, 1.0);
        return c.type == PixelType::Uint32 ? clipped : std::floor(clipped * 65535 + 0.5);
      };
      EXPECT_TRUE(imageMatches(linearized(c.levels, raw), expected, c.tolerance)) << c.name;
    }
  });
}

TEST(Linearization, ARegionCountsItsBlacksInTheWholeImage) {
  const RawLevels levels = levelsOf(256, 4095, {2, 3}, true);
  const NalvoDngImage raw = imageOf(15, 45, 1, PixelType::Uint16, noiseBelow(5000));
  const NalvoDngImage part = raw.cut({kActive.top + 3, kActive.left + 7, 12, 40});
  // The read area counts from the active area: 2 + 3 and 3 + 7 give the cut's corner. Neither 3
  // nor 7 is a multiple of the 2 by 3 pattern, so blacks counted from the region's own corner
  // would not match.
  const StageContext context{.readArea = {3, 7, 10, 37}, .activeArea = kActive};
  EXPECT_TRUE(imageMatches(linearized(levels, part, part.bounds(), context),
                           samplesOf(linearized(levels, raw).cut(context.readArea))));
}

TEST(Linearization, RefusesLevelsThatDoNotFitAndStopsWhenCancelled) {
  const NalvoDngImage raw = imageOf(15, 45, 1, PixelType::Uint16, noiseBelow(5000));
  const auto errorFor = [&](const RawLevels& levels, const NalvoDngRect& active = kActive) {
    return errorOf([&] { linearized(levels, raw, active); });
  };
  EXPECT_EQ(errorFor(levelsOf(100, 100)), DngErrorCode::BadFormat);
  EXPECT_EQ(errorFor(levelsOf(0, NAN)), DngErrorCode::BadFormat);
  EXPECT_EQ(errorFor(levelsOf(0, 100, {0, 1})), DngErrorCode::BadFormat);
  EXPECT_EQ(errorFor(levelsOf(0, 100, {1, 9})), DngErrorCode::BadFormat);
  EXPECT_EQ(errorFor(levelsOf(0, 100), {2, 3, 16, 44}), DngErrorCode::BadFormat);
  // The area lies inside the image but is 42 columns wide, one more than there are column deltas.
  EXPECT_EQ(errorFor(levelsOf(0, 100, {1, 1}, true), {0, 0, 11, 42}), DngErrorCode::BadFormat);

  const int32_t stop = 1;
  linearized(levelsOf(0, 100), raw, kActive, {.requestCancel = &stop});
}

TEST(Linearization, AnActiveAreaThatWasTheWholeImageFollowsATrim) {
  NalvoDngIFD ifd;
  ifd.imageWidth = ifd.imageLength = 8;
  ifd.blackLevel[0][0] = {1.3, -4, 0, 0};
  ifd.postParse();
  NalvoDngStream stream;
  NalvoDngLinearizationInfo info;
  info.parse(stream, ifd);
  // 1.3 * 256 is 332.8, which rounds to 333. The black of -4 in plane 1 leaves that plane's
  // maximum at 0.
  EXPECT_EQ(info.getBlackLevel(0, 0, 0), (NalvoDngUrational{333, 256}));
  EXPECT_EQ(info.getRowBlack(0), (NalvoDngSrational{0, 1}));
  EXPECT_EQ(info.getMaxBlackLevel(1), 0.0);

  const NalvoDngImage trimmed({0, 0, 4, 6}, 1, PixelType::Uint16);
  info.postParse(trimmed);
  EXPECT_EQ(info.activeArea, trimmed.bounds());
}

}  // namespace
}  // namespace nalvo::dng
