// The loops that pass over rows, and the job's say in every loop.
#include "jpeg/entropy/row_loops.h"

#include <gtest/gtest.h>

#include "support/jpeg_stages.h"
#include "support/log_capture.h"
#include "support/pictures.h"

namespace nalvo::jpeg {
namespace {

// With 16 x 16 MCUs this size gives six rows of five MCUs. With 16 x 8 MCUs it gives twelve such
// rows.
constexpr Size kImage{80, 96};

TEST(RowLoops, SkippedImcuRowsLeaveTheOthersInPlace) {
  // An interval of three MCUs does not divide a row of five, so restart markers also fall inside
  // rows, including the skipped ones.
  const Bytes file = test::makeJpeg(kImage.width, kImage.height, "-sample 2x1 -restart 3B");
  for (const uint32_t factor : {1, 2}) {
    const Size size{kImage.width / factor, kImage.height / factor};
    const OpenDecoder jpeg(file, SourceKind::Memory, NALVO_OPTION_BANDS, size);
    const auto loop = factor == 1 ? DRUVJ_ProcessMCU : DRUVJ_ProcessDataMCU_resize;
    Bytes expected =
        test::decodeJpeg(file, {size.width, size.height, NALVO_COLOR_RGBA8888, NALVO_OPTION_BANDS})
            .value();
    // At full size this is 80 * 4 * 8 = 2560 bytes. At half size an iMCU row shrinks to four lines
    // of 40 pixels, 640 bytes, and there are still twelve of them.
    const size_t rowBytes = expected.size() / jpeg->frame.imcuRows();
    for (uint32_t row = 0, counter = 0; row < jpeg->frame.imcuRows(); ++row) {
      // Rows 1, 4, 7 and 10 are skipped, so the last row, 11, is decoded and reports the end.
      const bool skip = row % 3 == 1;
      EXPECT_EQ(loop(jpeg.get(), nullptr, &counter, 1, skip),
                row == 11 ? RowResult::End : RowResult::RowDone);
      // A skipped row must leave its part of the zeroed output untouched, alpha included.
      if (skip) std::fill_n(&expected[row * rowBytes], rowBytes, 0);
    }
    EXPECT_TRUE(test::bytesMatch(jpeg.pixels, expected)) << "1/" << factor;
  }
}

// The skipping loop also takes every restart marker: 30 MCUs in intervals of 3 end after 9 of them.
TEST(RowLoops, TheSkippingLoopCountsEveryRowAndWritesNone) {
  for (const char* switches : {"", "-restart 3B"}) {
    const OpenDecoder jpeg(test::makeJpeg(kImage.width, kImage.height, switches),
                           SourceKind::Memory, 0, kImage);
    // Starting at 1 merely lets the loop begin. It ends once a call adds no rows, and the step
    // adds the last count to `scaledRow` before the condition sees it.
    for (uint32_t rows = 1; rows > 0; jpeg->output.scaledRow += rows) {
      rows = 0;
      ASSERT_NE(DRUVJ_ProcessDataSkipRow(jpeg.get(), nullptr, &rows, 1), RowResult::Error);
    }
    EXPECT_EQ(jpeg->output.scaledRow, kImage.height);
    EXPECT_EQ(jpeg.pixels, Bytes(jpeg.pixels.size()));
    EXPECT_FALSE(jpeg->entropy.coding.outOfData);
    // The marker number wraps after eight, so nine markers leave it at 1.
    EXPECT_EQ(jpeg->entropy.coding.nextRestart, *switches ? 9U % 8 : 0U);
  }
}

TEST(RowLoops, TheCheckFunctionIsAskedOnceAnImcuRowAndCanAbort) {
  const OpenDecoder jpeg(test::makeJpeg(kImage.width, kImage.height), SourceKind::Memory, 0,
                         kImage);
  // iMCU rows are 16 lines high here, so a count of 16 passes and 32 is the first to be refused.
  jpeg->checkFn = [](DecInfo*, uint32_t rowsWritten) -> int { return rowsWritten < 20; };
  test::LogCapture log;
  for (uint32_t rows = 0; DRUVJ_ProcessData(jpeg.get(), nullptr, &rows, 1) == RowResult::Pending;
       rows = 0) {
    // The body must run before the reset in the loop header, or the rows just produced would be
    // lost from the position.
    jpeg->output.scaledRow += rows;
  }
  EXPECT_EQ(jpeg->output.rowsWritten, 32U);
  EXPECT_EQ(log.take(), std::vector<std::string>{"4 NJPEG: [DRUVJ_ProcessData:7491]"});
}

}  // namespace
}  // namespace nalvo::jpeg
