// Which blocks a pool keeps, and which it hands out.
#include "dng/base/sample_pool.h"

#include <gtest/gtest.h>

#include "dng/base/image.h"

namespace nalvo::dng {
namespace {

// Checks which blocks a pool retains and which one a request gets. Of the six sizes offered, 20,
// 30, 40 and 50 survive, and the block over kLargestKept is refused.
TEST(SamplePool, KeepsTheLargestWithinItsLimitsAndGivesTheSmallestThatFits) {
  SamplePool pool;
  for (const size_t size : {30, 10, 50, 20, 40, 5}) pool.keep(SamplePool::allocate(size));
  pool.keep(SamplePool::allocate(SamplePool::kLargestKept + 1));

  // No kept block holds 51, so the pool allocates exactly that much.
  EXPECT_EQ(pool.take(51).size, 51U);
  EXPECT_EQ(pool.take(31).size, 40U);
  for (const size_t expected : {20, 30, 50, 1}) EXPECT_EQ(pool.take(1).size, expected);
}

TEST(SamplePool, GetsTheMemoryOfACutBack) {
  NalvoDngImage raw({0, 0, 16, 16}, 1, PixelType::Uint8);
  raw.startPool();
  raw.cut({0, 0, 8, 16});
  // One byte per sample: the cut leaves 128 of 256 bytes.
  EXPECT_EQ(raw.pool()->take(1).size, 8U * 16U);
}

}  // namespace
}  // namespace nalvo::dng
