// The blocks that stand for a pixel below 1/8, and what damage does to a sequential decode.
#include "jpeg/entropy/imcu_decoders.h"

#include <gtest/gtest.h>

#include <vector>

#include "jpeg/entropy/row_loops.h"
#include "jpeg/entropy/sequential_mcu.h"
#include "support/jpeg_stages.h"
#include "support/log_capture.h"
#include "support/pictures.h"

namespace nalvo::jpeg {
namespace {

using test::decodeJpeg;

// Drives the row loop by hand: the caller must advance scaledRow by the rows delivered, or the
// output would never become complete. A call that delivers no row ends the loop, since it would
// otherwise spin for ever. After an error the pixels come back as far as they were filled, so the
// comparison in the test reports the failure.
Bytes decodeByRows(ByteSpan file, Size size) {
  const OpenDecoder jpeg(file, SourceKind::Memory, 0, size);
  while (!jpeg->output.complete()) {
    uint32_t rows = 0;
    const RowResult result = DRUVJ_ProcessData_resize(jpeg.get(), nullptr, &rows, 1);
    if (result == RowResult::Error || rows == 0) break;
    jpeg->output.scaledRow += rows;
  }
  return jpeg.pixels;
}

// Rounds to the nearest size, with halves going up: 1048 by 536 becomes 66 by 34 at 1/16, since
// 65.5 and 33.5 are rounded up, but 16 by 8 at 1/64.
Size reducedBy(Size size, uint32_t factor) {
  return {(size.width + factor / 2) / factor, (size.height + factor / 2) / factor};
}

TEST(ImcuDecoders, BelowOneEighthEveryPixelHasTheColourOfItsCell) {
  // Cells of 192 pixels hold whole MCUs of every sampling, and the last are cut short.
  constexpr uint32_t kCell = 192;
  constexpr Size kImage{1048, 536};
  // The values stay within 30 to 229, so small coding errors are not clipped at either end. The
  // second cell of the first row has 37 + 53 = 90, which gives 120, 210 and, as 270 wraps at 200,
  // 100.
  const auto colourAt = [](uint32_t x, uint32_t y, uint32_t channel) {
    return static_cast<uint8_t>(30 + (x / kCell * 37 + y / kCell * 71 + 53) * (channel + 1) % 200);
  };
  Bytes cells;
  for (uint32_t i = 0; i < kImage.width * kImage.height * 3; ++i) {
    cells.push_back(colourAt(i / 3 % kImage.width, i / 3 / kImage.width, i % 3));
  }
  for (const std::string sampling : {"1x1", "2x1", "1x2", "2x2", "4x1", "1x4", "1x3", "3x1",
                                     "2x2,1x2,1x2", "1x2,1x2,1x2", "1x1,2x2,1x1"}) {
    const Bytes file = test::compressJpeg(cells, kImage.width, kImage.height, 3,
                                          "-quality 100 -sample " + sampling);
    for (const uint32_t factor : {16, 32, 64}) {
      const Size size = reducedBy(kImage, factor);
      Bytes expected;
      for (uint32_t i = 0; i < size.width * size.height * 4; ++i) {
        // The upper left corner of the square that a pixel covers decides its cell. That is enough
        // because 192 is a multiple of each factor, so no square straddles two cells: at 1/16,
        // pixel 12 starts exactly at x = 192.
        const uint32_t x = i / 4 % size.width * factor, y = i / 4 / size.width * factor;
        expected.push_back(i % 4 == 3 ? 255 : colourAt(x, y, i % 4));
      }
      EXPECT_TRUE(test::bytesMatch(decodeByRows(file, size), expected, 2))
          << sampling << " at 1/" << factor;
    }
  }
}

TEST(ImcuDecoders, EachSamplingPicksItsOwnBlocks) {
  // Gray blocks that all differ, so that a pixel tells which of them it came from.
  constexpr uint32_t kBlocks = 16, kSide = kBlocks * 8;
  Bytes picture;
  for (uint32_t i = 0; i < kSide * kSide * 3; ++i) {
    // The value is the number of the 8x8 block in reading order: the pixel at x = 20, y = 33 lies
    // in block column 2 of block row 4 and gets 4 * 16 + 2 = 66. The 256 blocks just fit into a
    // byte.
    picture.push_back(i / 3 / kSide / 8 * kBlocks + i / 3 % kSide / 8);
  }
  const struct {
    const char* switches;
    uint32_t factor;
    std::vector<int> firstRow;
    int secondRow;
  } cases[] = {
      {"-sample 1x1", 32, {32, 36, 40, 44}, 96},
      {"-sample 2x2", 32, {0, 4, 8, 12}, 64},
      {"-sample 1x2", 64, {0, 8}, 128},
      {"-grayscale", 16, {0, 2, 4, 6}, 32},
      {"-grayscale", 32, {3, 7, 10, 15}, 67},
      {"-grayscale", 64, {6, 14}, 134},
      {"-grayscale -sample 2x2", 32, {0, 4, 8, 12}, 64},
  };
  // An expected value names the source block. With 1x1 sampling at 1/32 a pixel spans four blocks
  // each way, and 36 is column 4 of block row 2, while 2x2 sampling takes 4, from block row 0. The
  // pixel below starts four block rows later, hence 96 and 64.
  for (const auto& [switches, factor, firstRow, secondRow] : cases) {
    const Bytes file =
        test::compressJpeg(picture, kSide, kSide, 3, std::string("-quality 100 ") + switches);
    const Bytes pixels = decodeByRows(file, {kSide / factor, kSide / factor});
    for (size_t x = 0; x < firstRow.size(); ++x) {
      EXPECT_EQ(pixels[x * 4], firstRow[x]) << switches << factor;
    }
    // This is the first pixel of the second output row, which shows the vertical step from block
    // to block.
    EXPECT_EQ(pixels[size_t{kSide / factor} * 4], secondRow) << switches << factor;
  }

  // Two luma blocks side by side are averaged.
  Bytes pair;
  // The mean of 10 and 51 is 30.5, and the expected 30 shows that the half is dropped. Taking
  // either block alone would give 10 or 51.
  for (uint32_t i = 0; i < 16 * 16 * 3; ++i) pair.push_back(i / 3 % 16 < 8 ? 10 : 51);
  EXPECT_EQ(
      decodeByRows(test::compressJpeg(pair, 16, 16, 3, "-quality 100 -sample 2x1"), {1, 1})[0], 30);
}

TEST(ImcuDecoders, GrayAtOneEighthEqualsTheReferenceFromEitherKindOfFile) {
  const Bytes file = test::makeJpeg(333, 252, "-grayscale");
  const test::Picture expected = test::referenceRgba(file, 8);
  const test::JpegRequest request{expected.width, expected.height};
  EXPECT_EQ(decodeJpeg(file, request), expected.pixels);
  // The transcoded file carries the DC terms in one scan and all AC terms in a second, with the
  // coefficients unchanged, so both kinds must agree to the byte.
  EXPECT_EQ(decodeJpeg(test::transcodeWithScans(file, "0: 0 0 0 0; 0: 1 63 0 0;"), request),
            expected.pixels);
}

// Two decoders of the same file advance in step, one through the usual entry point and one through
// the form under test. After each call they must agree on the result and on the samples.
TEST(ImcuDecoders, TheFormsThatNoLoopChoosesFillTheSameSamples) {
  constexpr Size kImage{320, 128};
  const auto bandAtOneEighth = [](JpegInfo* jpeg, ComponentRows samples) {
    return DRUVJ_PartialDecodeSingleiMcuResize8to1(jpeg, samples, DRUVJ_DecodeMcu_8to1);
  };
  const struct {
    DecodeSingleiMcuFunc decoder;
    std::string sampling;
    uint32_t factor;
    bool resumes = false;
  } cases[] = {
      {DRUVJ_DecodeSingleiMcuResize8to1_YUV444, "1x1", 8},
      {DRUVJ_DecodeSingleiMcuResize8to1_YUV422H2V1, "2x1", 8},
      {DRUVJ_DecodeSingleiMcuResize8to1_YUV420, "2x2", 8},
      {bandAtOneEighth, "2x2", 8},
      {DRUVJ_DecodeSingleiMcuResize16_YUV444, "1x1", 16},
      {DRUVJ_DecodeSingleiMcuResize16_YUV422H2V1, "2x1", 32},
      {DRUVJ_DecodeSingleiMcuResize16_YUV422H1V2, "1x2", 16},
      {DRUVJ_DecodeSingleiMcuResize16_YUV420, "2x2", 64},
      {pRegionDecodingResize[5], "1x1", 32, true},
  };
  for (const auto& [decoder, sampling, factor, resumes] : cases) {
    const Bytes file = test::makeJpeg(kImage.width, kImage.height, "-sample " + sampling);
    const Size size = reducedBy(kImage, factor);
    const OpenDecoder usual(file, SourceKind::Memory, 0, size);
    const OpenDecoder other(file, SourceKind::Memory, 0, size);
    ASSERT_TRUE(_createEntropyState(usual.get()));
    // The resuming form takes its stream positions from the map that the usual decoder fills. In
    // the loop below the usual decoder therefore has to go first in each round.
    if (resumes) {
      other->regionMode = RegionMode::SharedMap;
      other->snapshots.map = usual->snapshots.map;
    }
    // The row lists are fetched once, so each call refills the same buffers and the samples must
    // be compared before the next call.
    const ComponentRows expected = usual->output.rows.lists(), actual = other->output.rows.lists();
    for (RowResult result = RowResult::RowDone; result == RowResult::RowDone;) {
      result = DRUVJ_DecodeSingleiMcu_resize(usual.get(), expected);
      ASSERT_EQ(decoder(other.get(), actual), result);
      for (size_t c = 0; c < 3; ++c) {
        ASSERT_TRUE(
            test::bytesMatch({actual[c][0], size.width / 2}, {expected[c][0], size.width / 2}))
            << sampling << " at 1/" << factor;
      }
    }
    // The loop also ends when both decoders return the same error; a complete set of snapshots
    // shows that the usual one got through the whole picture.
    EXPECT_TRUE(snapshotsAreComplete(*usual));
  }
}

TEST(ImcuDecoders, DataThatEndsInTheLastFifteenRowsLeavesGrayAndEarlierFails) {
  constexpr uint32_t kWidth = 64, kHeight = 71;
  const Bytes file = test::makeNoiseJpeg(kWidth, kHeight, "-sample 1x1 -restart 1");
  // Restart marker n - 1 stands in front of MCU row n, so the cut leaves the two bytes of that
  // marker and a single byte of the row's data. Row 7 begins at pixel row 56, which leaves 15 of
  // 71 rows to fill; row 6 begins at 48 and leaves 23, which is too many.
  const auto upToRow = [&](uint32_t imcuRow) {
    const auto marker = static_cast<Marker>(static_cast<uint32_t>(Marker::Rst0) + imcuRow - 1);
    return ByteSpan(file).first(test::findMarker(file, marker) + 3);
  };
  Bytes expected = decodeJpeg(file, {kWidth, kHeight}).value();
  for (size_t i = size_t{kWidth} * 56 * 4; i < expected.size(); ++i) {
    expected[i] = i % 4 == 3 ? 255 : 128;
  }
  EXPECT_TRUE(test::bytesMatch(decodeJpeg(upToRow(7), {kWidth, kHeight}).value(), expected));

  test::LogCapture log;
  EXPECT_FALSE(decodeJpeg(upToRow(6), {kWidth, kHeight}));
  const std::vector<std::string> lines = log.take();
  // The failure is logged from the inside out: first the decoder of the MCU row, then the loop
  // that called it.
  EXPECT_EQ(lines.at(0), "4 NJPEG: [DRUVJ_DecodeSingleiMcu:8370]");
  EXPECT_EQ(lines.at(1), "4 NJPEG: [DRUVJ_ProcessData:7510]");
}

TEST(ImcuDecoders, ALostRestartMarkerSpoilsOnlyItsOwnInterval) {
  constexpr uint32_t kSide = 96;
  const Bytes file = test::makeJpeg(kSide, kSide, "-restart 1");
  Bytes damaged = file;
  const auto marker =
      damaged.begin() + static_cast<ptrdiff_t>(test::findMarker(file, static_cast<Marker>(0xD1)));
  // Marker 0xD1 separates the second interval from the third, so the third, pixel rows 32 to 47,
  // is the one that gets lost.
  damaged.erase(marker, marker + 2);

  Bytes expected = decodeJpeg(file, {kSide, kSide}).value();
  const Bytes actual = decodeJpeg(damaged, {kSide, kSide}).value();
  EXPECT_NE(actual, expected);
  constexpr ptrdiff_t kInterval = ptrdiff_t{kSide} * 16 * 4;
  // The spoiled interval is copied into the expectation, so the last check covers only the others.
  // The inequality above makes sure that there was damage to contain.
  std::copy_n(actual.begin() + 2 * kInterval, kInterval, expected.begin() + 2 * kInterval);
  EXPECT_TRUE(test::bytesMatch(actual, expected));
}

}  // namespace
}  // namespace nalvo::jpeg
