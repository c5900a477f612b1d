// A decoder that follows a scanner's records must give what it would have decoded itself.
#include <gtest/gtest.h>

#include <vector>

#include "jpeg/entropy/row_loops.h"
#include "jpeg/entropy/sequential_mcu.h"
#include "jpeg/entropy/stream_state.h"
#include "support/jpeg_stages.h"

namespace nalvo::jpeg {
namespace {

// The scanner enters the coded data at ten different offsets, most likely in the middle of a code,
// and records what it finds. One decoder then decodes the whole file by itself, while another
// follows those records, and the two are compared MCU by MCU.
TEST(Chunks, ReplayEqualsDecodingWhereverTheScannerStarted) {
  const Bytes file = test::makeJpeg(480, 320, "-quality 90");
  for (uint32_t start = 1000; start < 3000; start += 211) {
    std::vector<ChunkRecord> records(200);
    const OpenDecoder scanner(file);
    scanner->chunks.startRecording(records);
    ASSERT_TRUE(restoreStream(*scanner, {start, 0, 0, {}}));
    uint32_t rows = 0;
    while (DRUVJ_ProcessDataScan(scanner.get(), &rows, 1, 1) == RowResult::RowDone) continue;
    ASSERT_EQ(scanner->chunks.index, records.size());

    OpenDecoder plain(file);
    OpenDecoder following(file, SourceKind::Path);
    following->chunks.startSearch(records);
    for (uint32_t mcu = 0; mcu < plain.mcuCount(); ++mcu) {
      ASSERT_EQ(plain.decode(DRUVJ_DecodeMcu_8to1, mcu), 1);
      ASSERT_EQ(following.decode(DRUVJ_DecodeMcu_8to1_dual, mcu), 1);
      ASSERT_EQ(following.blocks, plain.blocks) << "MCU " << mcu;
      // Equal blocks alone would not show a wrong position in the stream, which would spoil only a
      // later MCU.
      ASSERT_EQ(captureStream(*following), captureStream(*plain)) << "MCU " << mcu;
    }
    // Without these two checks, a follower that never met the records and decoded everything
    // itself would pass too.
    EXPECT_GT(following->chunks.replayed, 100U);
    EXPECT_EQ(following->chunks.mode, ChunkMode::UsedUp);
  }
}

TEST(Chunks, AScannerWithoutRoomWritesNothing) {
  OpenDecoder scanner(test::makeJpeg(8, 8));
  scanner->chunks.startRecording({});
  EXPECT_EQ(scanner.decode(DRUVJ_DecodeMcuDualDecodeDC), 0);
}

}  // namespace
}  // namespace nalvo::jpeg
