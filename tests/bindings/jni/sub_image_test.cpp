// The three sub-image copies.
#include <gmock/gmock.h>

#include <numeric>

#include "nalvo/utility.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

using testing::ElementsAre;

TEST(SubImage, CopiesARectangleThatLiesInsideBothImages) {
  const Bytes source = randomBytes(9 * 7 * 3);
  Bytes destination(6 * 5 * 3), packed(4 * 3 * 3);
  const auto copy = [&](int sourceX, int destinationY) {
    return copySubImageBuffer(source.data(), 9, 7, destination.data(), 6, 5, 3, sourceX, 4, 4, 3, 1,
                              destinationY);
  };
  // Columns 6 + 4 pass the source's 9, then rows 3 + 3 pass the destination's 5. Adding 4 to
  // INT32_MAX would overflow 32 bits.
  EXPECT_EQ(copy(6, 2), -1);
  EXPECT_EQ(copy(5, 3), -1);
  EXPECT_EQ(copy(INT32_MAX, 2), -1);
  EXPECT_EQ(destination, Bytes(destination.size()));
  ASSERT_EQ(copy(5, 2), 1);
  // Takes edges rather than sizes: left 5, right 9, top 4, bottom 7.
  ASSERT_EQ(getSubImageBuffer(source.data(), packed.data(), 9, 7, 3, 5, 9, 4, 7), 1);
  EXPECT_EQ(packed, cropPixels(source, 9, 3, 5, 4, 4, 3));
  EXPECT_EQ(packed, cropPixels(destination, 6, 3, 1, 2, 4, 3));

  // A right edge before the left gives 0, but a bottom edge above the top still gives 1.
  EXPECT_EQ(getSubImageBuffer(source.data(), packed.data(), 9, 7, 3, 5, 4, 4, 7), 0);
  EXPECT_EQ(getSubImageBuffer(source.data(), packed.data(), 9, 7, 3, 5, 9, 4, INT32_MIN), 1);
}

TEST(SubImage, ChromaStartsOnAPair) {
  Bytes nv12(4 * 4 + 4 * 2), part(3 * 2 + 4);
  std::iota(nv12.begin(), nv12.end(), 0);
  // Luma is columns 1 to 3 of rows 2 and 3. Chroma row 1 begins at 16 + 4 = 20, and column 1
  // rounds down to 0, so both pairs are copied.
  ASSERT_EQ(getSubImageBufferForYUV420(nv12.data(), part.data(), 4, 4, 1, 4, 2, 4), 1);
  EXPECT_THAT(part, ElementsAre(9, 10, 11, 13, 14, 15, 20, 21, 22, 23));
  EXPECT_EQ(getSubImageBufferForYUV420(nv12.data(), part.data(), 4, 4, 3, 1, 2, 4), 0);
}

}  // namespace
}  // namespace nalvo::test
