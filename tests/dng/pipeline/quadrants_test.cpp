// The quadrant split covers everything once, whatever goes wrong.
#include "dng/pipeline/quadrants.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/allocation_failure.h"
#include "support/dng_errors.h"

namespace nalvo::dng {
namespace {

// Splits rectangles into quadrants and checks, from counters that the callbacks update, that
// coverage, thread use and error reporting hold. The callbacks can run at the same time on several
// threads, so the counters they share are atomic.
TEST(Quadrants, CoverTheAreaEvenWhenAThreadCannotStart) {
  // A 1 x 2 area has too few pixels for four quadrants that all hold something, yet the areas must
  // still add up to 2.
  for (const NalvoDngRect bounds : {NalvoDngRect{0, 0, 5, 7}, NalvoDngRect{0, 0, 1, 2}}) {
    const auto run = [&] {
      std::atomic<uint32_t> pixels = 0;
      runOnQuadrants(bounds,
                     [&](const NalvoDngRect& area) { pixels += area.width() * area.height(); });
      return pixels.load();
    };
    const auto check = [&](uint32_t pixels, bool) {
      EXPECT_EQ(pixels, bounds.width() * bounds.height());
    };
    EXPECT_GT(test::failEachAllocation(run, check), 0);
  }
}

TEST(Quadrants, LightWorkTakesThreadsOnlyForALargeArea) {
  const auto quadrantsOnCaller = [](const NalvoDngRect& bounds) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> count = 0;
    runOnQuadrants(
        bounds, [&](const NalvoDngRect&) { count += std::this_thread::get_id() == caller; },
        Work::Light);
    return count.load();
  };
  EXPECT_EQ(quadrantsOnCaller({0, 0, 520, 520}), 4);
  EXPECT_EQ(quadrantsOnCaller({0, 0, 3000, 4000}), 1);
}

TEST(Quadrants, TheFirstFailureReachesTheCallerAfterAllHaveEnded) {
  std::atomic<int> ended = 0;
  // Splitting 4 x 4 puts the failures in the two lower quadrants. Either thread may throw first,
  // so the expected lower left error has to be chosen by quadrant order and not by time. Counting
  // before the throw lets failed quadrants count too.
  const auto failBelow = [&](const NalvoDngRect& area) {
    ++ended;
    if (area.top == 0) return;
    Throw_dng_error(area.left == 0 ? DngErrorCode::MatrixMath : DngErrorCode::Overflow);
  };
  EXPECT_EQ(test::errorOf([&] {
              runOnQuadrants({0, 0, 4, 4}, failBelow);
            }),
            DngErrorCode::MatrixMath);
  EXPECT_EQ(ended, 4);
}

}  // namespace
}  // namespace nalvo::dng
