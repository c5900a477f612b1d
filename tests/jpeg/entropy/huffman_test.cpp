// The derived tables, and the tables that are refused.
#include "jpeg/entropy/huffman.h"

#include <gtest/gtest.h>

#include "support/jpeg_stages.h"

namespace nalvo::jpeg {
namespace {

// The count at index n is the number of codes of n bits. One code of one bit and two of two bits
// are 0, 10 and 11, and the last is all ones. In the case of 400 codes, their lengths of 12 and 13
// bits leave ample room, so only the total is wrong.
TEST(Huffman, RefusesTablesThatCannotBeDecoded) {
  const struct {
    const char* what;
    HuffTable table;
    int result;
  } cases[] = {
      {"the largest DC size", {{0, 1}, {15}}, 1},
      {"a DC size of 16", {{0, 1}, {16}}, 0},
      {"three codes of one bit", {{0, 3}, {0, 1, 2}}, 0},
      {"the code of all ones", {{0, 1, 2}, {0, 1, 2}}, 0},
      {"more codes than symbols", {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 200}, {}}, 0},
      {"no code", {}, 1},
  };
  const OpenDecoder jpeg(HandMadeJpeg{}.with(Bytes(4)));
  for (const auto& [what, table, result] : cases) {
    jpeg->tables.dc[2] = table;
    const DerivedTbl* slot = nullptr;
    EXPECT_EQ(DRUVJ_PrepareDerivedTbl(jpeg.get(), TableClass::Dc, 2, &slot, &jpeg->entropy), result)
        << what;
  }

  const DerivedTbl* slot = nullptr;
  EXPECT_EQ(DRUVJ_PrepareDerivedTbl(jpeg.get(), TableClass::Ac, 3, &slot, &jpeg->entropy), 0);
  EXPECT_EQ(DRUVJ_P_PrepareDerivedTbl(jpeg.get(), TableClass::Ac, 3, &slot, &jpeg->entropy), 1);
  EXPECT_EQ(DRUVJ_P_PrepareDerivedTbl(jpeg.get(), TableClass::Ac, 4, &slot, &jpeg->entropy), 0);
}

TEST(Huffman, SkipEntriesCoverRunsOfWholeSymbols) {
  // 00 is a coefficient of one bit, and 01 ends the block.
  const Bytes file = HandMadeJpeg{.ac = {{0, 0, 2}, {0x01, 0x00}}}.with(Bytes(4));
  const OpenDecoder jpeg(file);
  const auto& entries = jpeg->entropy.tables.acSkip[0]->entries;
  // The index is the next 12 bits. The low byte of an entry counts the bits used and the high byte
  // the coefficients passed, plus 128 if the block ended: two coefficients of 3 bits and the end
  // code of 2 give 130 and 8.
  EXPECT_EQ(entries[0b000'001'000'001], 4 << 8 | 12);
  EXPECT_EQ(entries[0b000'000'01'0000], 130 << 8 | 8);
  EXPECT_EQ(entries[0b001'1'00000000], 1 << 8 | 3);
  EXPECT_EQ(entries[0b01'1111111111], 128 << 8 | 2);
  EXPECT_EQ(entries[0b1'00000000000], 0);

  EXPECT_EQ(OpenDecoder(file, SourceKind::Memory, 0)->entropy.tables.acSkip[0], nullptr);
}

}  // namespace
}  // namespace nalvo::jpeg
