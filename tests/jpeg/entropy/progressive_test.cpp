// A progressive file holds the same coefficients as the sequential one that it was made from.
#include <gmock/gmock.h>

#include <vector>

#include "jpeg/entropy/progressive_mcu.h"
#include "jpeg/entropy/sequential_mcu.h"
#include "jpeg/setup/markers.h"
#include "jpeg/setup/scan_setup.h"
#include "support/jpeg_stages.h"
#include "support/log_capture.h"
#include "support/pictures.h"

namespace nalvo::jpeg {
namespace {

using test::decodeJpeg;

constexpr uint32_t kWidth = 150;
constexpr uint32_t kHeight = 75;
const test::JpegRequest kFullSize{kWidth, kHeight};

TEST(Progressive, EveryScanScriptGivesThePixelsOfTheSequentialFile) {
  const char* const scripts[] = {
      "0 1 2: 0 0 0 0; 0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0;",
      // The DC terms one component at a time, and two together.
      "0: 0 0 0 1; 2: 0 0 0 0; 1: 0 0 0 0; 0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0; 0: 0 0 1 0;",
      "0 1: 0 0 0 0; 2: 0 0 0 0; 2: 1 63 0 0; 1: 1 63 0 0; 0: 1 63 0 0;",
      // Deep refinement, in bands that differ from scan to scan.
      "0 1 2: 0 0 0 2; 0: 1 1 0 3; 0: 2 63 0 3; 0: 1 40 3 2; 0: 41 63 3 2; 0: 1 63 2 1;"
      "0 1 2: 0 0 2 1; 1: 1 63 0 1; 2: 1 63 0 0; 0: 1 62 1 0; 0: 63 63 1 0; 1: 1 63 1 0;"
      "0 1 2: 0 0 1 0;",
  };
  for (const Bytes& file : {test::makeJpeg(kWidth, kHeight, "-quality 85"),
                            test::makeNoiseJpeg(kWidth, kHeight, "-quality 100 -sample 2x1")}) {
    const auto expected = decodeJpeg(file, kFullSize);
    ASSERT_TRUE(expected);
    for (const char* script : scripts) {
      // An interval in rows differs from scan to scan.
      for (const char* switches : {"", "-restart 1", "-restart 7B"}) {
        const Bytes progressive = test::transcodeWithScans(file, script, switches);
        EXPECT_EQ(decodeJpeg(progressive, kFullSize), expected) << script << switches;
        EXPECT_EQ(decodeJpeg(progressive,
                             {.width = kWidth, .height = kHeight, .source = SourceKind::Path}),
                  expected);
      }
    }
  }
}

TEST(Progressive, AScanBeyondTheLastSlotIsDroppedWhole) {
  // The first scan takes one slot and each of luma two, so the fifteenth of those has no room.
  std::string fitting = "0 1 2: 0 0 0 0;";
  for (int k = 1; k <= 14; ++k) {
    fitting += "0: " + std::to_string(k) + " " + std::to_string(k) + " 0 0;";
  }
  const Bytes file = test::makeNoiseJpeg(kWidth, kHeight);
  const auto expected = decodeJpeg(test::transcodeWithScans(file, fitting), kFullSize);
  ASSERT_TRUE(expected);
  EXPECT_EQ(decodeJpeg(test::transcodeWithScans(file, fitting + "0: 15 63 0 0;"), kFullSize),
            expected);
}

TEST(Progressive, AFileCutShortFailsUnlessOnlyItsLastRowsSuffer) {
  const Bytes file = test::makeNoiseJpeg(kWidth, kHeight, "-progressive -quality 95");
  const size_t lastScan = test::findMarker(file, Marker::Sos, 9);
  const Bytes whole = decodeJpeg(file, kFullSize).value();
  const Bytes late = decodeJpeg(ByteSpan(file).first(file.size() - 20), kFullSize).value();
  const size_t intact = size_t{kWidth} * 64 * 4;
  EXPECT_TRUE(test::bytesMatch(ByteSpan(late).first(intact), ByteSpan(whole).first(intact)));

  test::LogCapture log;
  EXPECT_FALSE(decodeJpeg(ByteSpan(file).first(lastScan + 100), kFullSize));
  EXPECT_THAT(log.take(), testing::Contains("4 NJPEG: [DRUVJ_ProgDecodeSingleiMcu:12624]"));
}

// Runs the decoders, which are given in the order of Pass, over a gray file of four scans.
std::vector<Block> decodeByMcus(OpenDecoder& jpeg, const std::array<DecodeMcuFunc, 4>& decoders) {
  std::vector<Block> blocks(jpeg.mcuCount());
  for (jpeg->snapshots.slot = 0;; ++jpeg->snapshots.slot) {
    for (uint32_t mcu = 0; mcu < blocks.size(); ++mcu) {
      jpeg->imcuRow = mcu / jpeg->scan.mcusPerRow;
      jpeg.blocks[0] = blocks[mcu];
      EXPECT_EQ(jpeg.decodeOver(decoders[static_cast<size_t>(passOf(jpeg->scan))], mcu), 1);
      blocks[mcu] = jpeg.blocks[0];
    }
    Status status = Status::Ok;
    DRUVJ_ParseNextMarker(jpeg.get(), &status);
    if (status != Status::Ok || DRUVJ_InitDecBeforeScan(jpeg.get()) != Status::Ok) return blocks;
  }
}

TEST(Progressive, TheFormsForOneMcuRebuildTheCoefficients) {
  const Bytes file = test::makeJpeg(kWidth, kHeight, "-grayscale -quality 90");
  OpenDecoder sequential(file);
  std::vector<Block> expected;
  for (uint32_t mcu = 0; mcu < sequential.mcuCount(); ++mcu) {
    sequential.decode(DRUVJ_DecodeMcu, mcu);
    expected.push_back(sequential.blocks[0]);
  }

  const Bytes progressive = test::transcodeWithScans(
      file, "0: 0 0 0 1; 0: 1 63 0 1; 0: 0 0 1 0; 0: 1 63 1 0;", "-restart 5B");
  OpenDecoder plain(progressive), combined(progressive), recording(progressive),
      resuming(progressive);
  EXPECT_EQ(decodeByMcus(plain, {DRUVJ_ProgDecodeMcu_DC, DRUVJ_ProgDecodeMcu_AC,
                                 DRUVJ_ProgDecodeMcuRefine_DC, DRUVJ_ProgDecodeMcuRefine_AC}),
            expected);
  EXPECT_EQ(decodeByMcus(combined, {DRUVJ_ProgDecodeMcu, DRUVJ_ProgDecodeMcu,
                                    DRUVJ_ProgDecodeMcuRefine, DRUVJ_ProgDecodeMcuRefine}),
            expected);
  EXPECT_EQ(
      decodeByMcus(recording, {DRUVJ_ProgDecodeMcu_DCScan, DRUVJ_ProgDecodeMcu_ACScan,
                               DRUVJ_ProgDecodeMcuRefine_DCScan, DRUVJ_ProgDecodeMcuRefine_ACScan}),
      expected);

  EXPECT_EQ(resuming.decode(DRUVJ_ProgDecodeMcu_DCRegion), 0);
  resuming->snapshots.map = recording->snapshots.map;
  EXPECT_EQ(decodeByMcus(resuming,
                         {DRUVJ_ProgDecodeMcu_DCRegion, DRUVJ_ProgDecodeMcu_ACRegion,
                          DRUVJ_ProgDecodeMcuRefine_DCRegion, DRUVJ_ProgDecodeMcuRefine_ACRegion}),
            expected);
}

}  // namespace
}  // namespace nalvo::jpeg
