// Buffer sizes, and copies between sample layouts.
#include "dng/base/image.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "dng/base/buffer_size.h"
#include "support/dng_errors.h"
#include "support/dng_images.h"

namespace nalvo::dng {
namespace {

using namespace test;

TEST(BufferSize, PadsRowsAndNeverWraps) {
  EXPECT_EQ(ComputeBufferSize(PixelType::Uint16, {2, 9}, 1, PaddingType::RowsTo16Bytes), 64U);
  EXPECT_EQ(ComputeBufferSize(PixelType::Uint16, {2, 9}, 1, PaddingType::None), 36U);
  uint32_t result = 7;
  EXPECT_FALSE(RoundUpForPixelSize(UINT32_MAX - 3, 2, &result));
  EXPECT_FALSE(RoundUpUint32ToMultiple(UINT32_MAX, 2, &result));
  EXPECT_FALSE(RoundUpUint32ToMultiple(5, 0, &result));
  EXPECT_FALSE(SafeUint32Add(UINT32_MAX, 1, &result));
  EXPECT_EQ(result, 7U);

  const auto errorFor = [](NalvoDngRect bounds, uint32_t planes) {
    return errorOf([&] { NalvoDngImage(bounds, planes, PixelType::Uint16); });
  };
  EXPECT_EQ(errorFor({0, 0, 0, 10}, 1), DngErrorCode::BadFormat);
  EXPECT_EQ(errorFor({0, 0, 1, 1}, 0), DngErrorCode::BadFormat);
  EXPECT_EQ(errorFor({0, 0, 65536, 32768}, 1), DngErrorCode::Overflow);
}

TEST(Image, TakesOnlyTheOverlapOfABufferInAnyLayout) {
  // Planes 1 and 2 of a tile of 3 x 5 that hangs over the corner; the image has no plane 2.
  struct Case {
    PlanarConfiguration layout;
    int rowStep;
    int colStep;
  };
  std::vector<uint16_t> tile(3 * 8 * 2);
  std::iota(tile.begin(), tile.end(), 100);
  for (const Case& c :
       {Case{PlanarConfiguration::Interleaved, 10, 2}, Case{PlanarConfiguration::Planar, 5, 1},
        Case{PlanarConfiguration::RowInterleaved, 10, 1},
        Case{PlanarConfiguration::RowInterleavedPadded, 16, 1}}) {
    NalvoDngImage image = imageOf(4, 6, 2, PixelType::Uint16, noiseBelow(1));
    image.doPutBuffer({{2, 3, 5, 8}, 1, 2, PixelType::Uint16, c.layout, tile.data(), 96});
    const auto expected = [&](int row, int col, uint32_t plane) {
      const bool covered = row >= 2 && col >= 3 && plane == 1;
      return covered ? 100 + (row - 2) * c.rowStep + (col - 3) * c.colStep : 0;
    };
    EXPECT_TRUE(imageMatches(image, expected));

    image.doTrim({1, 2, 4, 5});
    EXPECT_EQ(image.bounds(), (NalvoDngRect{0, 0, 3, 3}));
    EXPECT_TRUE(imageMatches(image, [&](int row, int col, uint32_t plane) {
      return expected(row + 1, col + 2, plane);
    }));
  }
  EXPECT_EQ(NalvoDngPixelBuffer::RepeatPhase({10, 0, 14, 3}, {3, 8, 4, 9}), (NalvoDngPoint{1, 2}));
}

}  // namespace
}  // namespace nalvo::dng
