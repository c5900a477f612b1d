// Strategy choice and band heights.
#include "jpeg/decode/band_geometry.h"

#include <gmock/gmock.h>

#include <vector>

namespace nalvo::jpeg {
namespace {

using testing::ElementsAre;

// Checks the planner that picks a decode strategy for an image and cuts its rows into bands. Cases
// start from a 4000x3000 shape with 2x2 sampling and no restart interval, with fields swapped
// through photoWith, or from a shape written out in full. The last test calls the cutting
// functions directly, without a plan.
constexpr SourceShape kPhoto = {4000, 3000, 2, 2, 3, 0, false, 1'000'000};

// Works on a copy, so calls can nest: passing `restarts` as the shape changes a second field and
// leaves kPhoto as it is.
SourceShape photoWith(auto SourceShape::*field, auto value, SourceShape shape = kPhoto) {
  shape.*field = value;
  return shape;
}

std::vector<uint32_t> heights(const BandGrid& grid) {
  std::vector<uint32_t> rows;
  for (uint32_t i = 0; i < grid.count(); ++i) rows.push_back(grid[i].rows);
  return rows;
}

TEST(BandGeometry, ChoosesTheStrategy) {
  // With 16-pixel MCUs a row holds 4000 / 16 = 250 of them, so each interval ends with an MCU row.
  const SourceShape restarts = photoWith(&SourceShape::restartInterval, 250);
  // Heights 500 and 512 bracket the limit below which an image is not split.
  const struct {
    const char* what;
    SourceShape source;
    ParallelRequest request;
    Strategy expected;
  } cases[] = {
      {"whole", kPhoto, {4000, 3000, 1}, Strategy::MidPointBands},
      {"progressive",
       photoWith(&SourceShape::progressive, true),
       {4000, 3000, 1},
       Strategy::Single},
      {"low", photoWith(&SourceShape::height, 500), {4000, 500, 1}, Strategy::Single},
      {"small target", restarts, {125, 94, 1}, Strategy::Single},
      {"small target, asked for", restarts, {125, 94, 32}, Strategy::MidPointBands},
      {"resampled", kPhoto, {1333, 1000, 3}, Strategy::Single},
      {"1/8", kPhoto, {500, 375, 8}, Strategy::ScanAndMerge},
      {"1/8, restarts", restarts, {500, 375, 8}, Strategy::MidPointBands},
      {"1/16 of 4:1:1",
       photoWith(&SourceShape::maxH, 4, restarts),
       {250, 188, 16},
       Strategy::Single},
      {"gray", photoWith(&SourceShape::components, 1), {4000, 3000, 1}, Strategy::TwoHalves},
      {"three bands", photoWith(&SourceShape::height, 512), {4000, 512, 1}, Strategy::TwoHalves},
      {"region", restarts, {4000, 3000, 1, false, true}, Strategy::RestartBands},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(planParallelDecode(c.source, c.request).strategy, c.expected) << c.what;
  }
}

TEST(BandGeometry, SizesMidPointBandsByTheActualRatio) {
  // The size ratio 4000 / 1000 sets sampleSize to 4 although the request says 8. Five bands of 128
  // rows leave 750 - 640 = 110 for the last.
  const ParallelPlan small = planParallelDecode(kPhoto, {1000, 750, 8});
  EXPECT_EQ(small.sampleSize, 4U);
  EXPECT_EQ(small.queuedBands, 5U);
  EXPECT_THAT(heights(small.grid), ElementsAre(128, 128, 128, 128, 128, 110));

  const ParallelPlan large =
      planParallelDecode(photoWith(&SourceShape::bytes, 2'000'000), {1000, 750, 4});
  EXPECT_TRUE(large.largeSource);
  EXPECT_EQ(large.threads, 5U);
  EXPECT_EQ(large.queuedBands, 94U);
  EXPECT_EQ(large.grid[93], (RowSpan{744, 6}));

  // An MCU is 24 rows high here, and 144 is its first multiple that reaches 128.
  EXPECT_EQ(planParallelDecode(photoWith(&SourceShape::maxV, 3), {4000, 3000, 1}).grid[1].top,
            144U);
  const SourceShape tall = {4000, 3500, 1, 1, 3, 500, false, 1'000'000};
  EXPECT_EQ(planParallelDecode(tall, {500, 438, 8, false}).grid[1].top, 5U);
  EXPECT_EQ(planParallelDecode(tall, {500, 438, 8, true}).grid[1].top, 6U);
}

TEST(BandGeometry, CutsBandsHalvesAndStripes) {
  EXPECT_THAT(heights(restartBands({1600, 1000, 2, 2, 3, 100}, 1000)),
              ElementsAre(256, 256, 256, 232));
  // With 100 MCUs to a row, intervals of 150 meet a row end every 3 rows, or 48 lines. The band
  // grows from 256 to 288, the next multiple of 48.
  EXPECT_THAT(heights(restartBands({1600, 1000, 2, 2, 3, 150}, 1000)),
              ElementsAre(288, 288, 288, 136));
  EXPECT_THAT(heights(restartBands(kPhoto, 3)), ElementsAre(3));
  EXPECT_THAT(heights(twoHalves(1000)), ElementsAre(592, 408));
  EXPECT_THAT(heights(twoHalves(26)), ElementsAre(26));
  EXPECT_THAT(heights(regionHalves(63)), ElementsAre(63));
  EXPECT_THAT(heights(regionHalves(100)), ElementsAre(52, 48));
  // Cuts fall on multiples of 128 counted from the image top, not the region top: rows 100 to 400
  // split at 128, 256 and 384.
  EXPECT_THAT(heights(regionStripes({100, 300}, 1)), ElementsAre(28, 128, 128, 16));
  EXPECT_THAT(heights(regionStripes({0, 128}, 1)), ElementsAre(128));
  EXPECT_EQ(chunkInterval(12'000'000, 2'500'000), 23U);
  EXPECT_EQ(chunkInterval(6'000'000, 2'500'000), 12U);
}

}  // namespace
}  // namespace nalvo::jpeg
