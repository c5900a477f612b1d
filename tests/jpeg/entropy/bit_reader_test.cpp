// Stuffed bytes, markers and the end of the source, as a caller who reads by hand meets them.
#include "jpeg/entropy/bit_reader.h"

#include <gtest/gtest.h>

#include "support/jpeg_stages.h"

namespace nalvo::jpeg {
namespace {

TEST(BitReader, UnstuffsBytesAndFillsWithZerosOnlyWhenBitsAreMissing) {
  const OpenDecoder jpeg(HandMadeJpeg{}.with({0x12, 0xFF, 0x00, 0x34, 0xFF, 0xFF, 0xFF, 0xD9}));
  BitReaderState state{.jpeg = jpeg.get()};
  ASSERT_EQ(DRUVJ_ReadBits(&state, 0, 0, 24), 1);
  EXPECT_EQ(state.bitBuffer, 0x12FF34U);
  EXPECT_EQ(state.bitCount, 24);
  EXPECT_EQ(jpeg->entropy.coding.pendingMarker, 0xD9);
  EXPECT_FALSE(jpeg->entropy.coding.outOfData);

  ASSERT_EQ(DRUVJ_ReadBits(&state, 0b101, 3, 4), 1);
  EXPECT_EQ(state.bitBuffer, 0b101U << 22);
  EXPECT_TRUE(jpeg->entropy.coding.outOfData);
  ASSERT_EQ(DRUVJ_ReadBits(&state, 0xFFFF, -20, 1), 1);
  EXPECT_EQ(state.bitBuffer, 0U);
}

// The end of the source stops a fill as a marker does: a code whose bits are all there decodes,
// and only one that runs past the end fails.
TEST(BitReader, DecodesShortLongAndImpossibleCodesUpToTheEndOfTheSource) {
  const struct {
    const char* bits;  // packed into whole bytes with ones
    std::vector<int32_t> symbols;
  } cases[] = {
      {"1010  11111111001  1111111111111110  11111111111111111", {0x00, 0xF0, 0xFA, 0x00, -1}},
      {"1010  11111111001  1111", {0x00, 0xF0, -1}},
  };
  for (const auto& [bits, symbols] : cases) {
    const OpenDecoder jpeg(HandMadeJpeg{}.with(packBits(bits)));
    BitReaderState state{.jpeg = jpeg.get()};
    for (const int32_t symbol : symbols) {
      EXPECT_EQ(DRUVJ_DecodeHuffMan(&state, state.bitBuffer, state.bitCount,
                                    jpeg->entropy.tables.ac[0], 1),
                symbol)
          << bits;
    }
    EXPECT_FALSE(jpeg->entropy.coding.outOfData);
  }
}

}  // namespace
}  // namespace nalvo::jpeg
