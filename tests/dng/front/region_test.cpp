// The read area of a region.
#include "dng/front/region.h"

#include <gtest/gtest.h>

namespace nalvo::dng {
namespace {

// The crop moves columns 101 to 200 on to 108 to 207. The read area starts at column 96, a
// multiple of 6, where the repeats of 2 and 3 columns coincide; visible starts 108 - 96 = 12
// columns into it.
TEST(Region, ReadsOnlyItsMarginsAndStartsInPhase) {
  NalvoDngIFD ifd;
  ifd.activeArea = {0, 0, 3000, 4000};
  ifd.photometric = Photometric::Cfa;
  ifd.cfaRepeat = {2, 2};
  ifd.blackLevelRepeat = {1, 3};
  const auto plan =
      planRegion(ifd, {.x = 7, .y = 0, .width = 3984, .height = 3000}, {101, 101, 200, 200});
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->readArea, (NalvoDngRect{96, 96, 204, 216}));
  EXPECT_EQ(plan->visible, (NalvoDngRect{5, 12, 104, 111}));
}

}  // namespace
}  // namespace nalvo::dng
