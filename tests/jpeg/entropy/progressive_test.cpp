// A progressive file holds the same coefficients as the sequential one that it was made from.
#include <gmock/gmock.h>

#include <functional>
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

// Neither side is a multiple of 8, so scans differ in their block counts. With 2x2 sampling an
// interleaved scan codes 20 luma blocks per row, padding included, but a scan of luma alone only
// the 19 that the width needs.
constexpr uint32_t kWidth = 150;
constexpr uint32_t kHeight = 75;
const test::JpegRequest kFullSize{kWidth, kHeight};

TEST(Progressive, EveryScanScriptGivesThePixelsOfTheSequentialFile) {
  // Each entry lists the components, then the first and last coefficient, then the previous and
  // the new low bit. So "0: 1 40 3 2" refines coefficients 1 to 40 of component 0 from bit 3 down
  // to bit 2. Transcoding loses nothing, which is why the pixels must be equal and not merely
  // close.
  const char* const scripts[] = {
      "0 1 2: 0 0 0 0; 0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0;",
      // The DC terms one component at a time, and two together.
      "0: 0 0 0 1; 2: 0 0 0 0; 1: 0 0 0 0; 0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0; 0: 0 0 1 0;",
      "0 1: 0 0 0 0; 2: 0 0 0 0; 2: 1 63 0 0; 1: 1 63 0 0; 0: 1 63 0 0;",
      // Chroma before luma, so that the first scan's records describe no luma at all.
      "1 2: 0 0 0 0; 0: 0 0 0 0; 1: 1 63 0 0; 0: 1 63 0 0; 2: 1 63 0 0;",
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
  // The scans for coefficients 1 to 14 bring the total to 1 + 14 * 2 = 29 slots. Coefficients 15
  // to 63 are in no scan, so the expected picture lacks them as well.
  for (int k = 1; k <= 14; ++k) {
    fitting += "0: " + std::to_string(k) + " " + std::to_string(k) + " 0 0;";
  }
  const Bytes file = test::makeNoiseJpeg(kWidth, kHeight);
  const auto expected = decodeJpeg(test::transcodeWithScans(file, fitting), kFullSize);
  ASSERT_TRUE(expected);
  // The extra scan would change the noisy picture if any of it were applied. Equal pixels mean
  // that it was neither used in part nor treated as an error.
  EXPECT_EQ(decodeJpeg(test::transcodeWithScans(file, fitting + "0: 15 63 0 0;"), kFullSize),
            expected);
}

// The file cut behind the coded data of each scan; the last piece is the end marker.
std::vector<Bytes> scanPieces(const Bytes& file) {
  std::vector<Bytes> pieces;
  size_t start = 0;
  // Starts behind the two bytes of the start marker, which has no length field.
  size_t offset = 2;
  bool inData = false;
  while (offset + 1 < file.size()) {
    const uint8_t code = file[offset + 1];
    // Inside coded data, a prefix followed by 0 is a stuffed byte and 0xD0 to 0xD7 are restart
    // markers. Neither ends the scan, so the pair is stepped over as one.
    if (file[offset] != kMarkerPrefix ||
        (inData && (code == 0 || (code >= 0xD0 && code <= 0xD7)))) {
      offset += file[offset] == kMarkerPrefix ? 2 : 1;
      continue;
    }
    // The first other marker closes the piece. The tables that follow it therefore belong to the
    // next scan's piece, which can be spliced together with its own tables.
    if (inData) {
      pieces.emplace_back(file.begin() + start, file.begin() + offset);
      start = offset;
      inData = false;
    }
    if (Marker{code} == Marker::Eoi || offset + 3 >= file.size()) break;
    // The length counts its own two bytes but not the marker: FF DA 00 0C moves on by 2 + 12.
    // Coded data can only follow a start-of-scan segment.
    offset += 2 + (file[offset + 2] << 8 | file[offset + 3]);
    inData = Marker{code} == Marker::Sos;
  }
  pieces.emplace_back(file.begin() + start, file.end());
  return pieces;
}

// Mixes scans of two files that hold the same coefficients, one with a restart every three MCUs
// and one without. A decoder that applied one interval to all scans would look for markers that
// are not there, or run into ones it did not expect.
TEST(Progressive, EachScanKeepsTheRestartIntervalThatPrecededIt) {
  const Bytes file = test::makeJpeg(kWidth, kHeight);
  const auto expected = decodeJpeg(file, kFullSize);
  const std::vector<Bytes> restarting =
      scanPieces(test::transcodeJpeg(file, "-progressive -restart 3B"));
  const std::vector<Bytes> plain = scanPieces(test::transcodeJpeg(file, "-progressive"));
  ASSERT_EQ(restarting.size(), plain.size());

  // Which scans restart: every other one, so that the interval goes back to 0, or only the later
  // ones, where no interval preceded the frame.
  const std::function<bool(size_t)> layouts[] = {[](size_t scan) { return scan % 2 == 0; },
                                                 [](size_t scan) { return scan % 2 == 1; },
                                                 [](size_t scan) { return scan >= 2; }};
  for (const auto& restarts : layouts) {
    Bytes spliced;
    // Stops before the last piece, the end marker, which is appended once after the loop.
    for (size_t scan = 0; scan + 1 < plain.size(); ++scan) {
      Bytes piece = restarts(scan) ? restarting[scan] : plain[scan];
      // A restart interval segment of length 4, with 3 or 0 as its value. The 0 is needed too,
      // because an interval stays in force until another segment replaces it.
      const Bytes interval = {kMarkerPrefix,
                              static_cast<uint8_t>(Marker::Dri),
                              0,
                              4,
                              0,
                              static_cast<uint8_t>(restarts(scan) ? 3 : 0)};
      piece.insert(piece.begin() + static_cast<ptrdiff_t>(test::findMarker(piece, Marker::Sos)),
                   interval.begin(), interval.end());
      spliced.insert(spliced.end(), piece.begin(), piece.end());
    }
    spliced.insert(spliced.end(), plain.back().begin(), plain.back().end());
    SCOPED_TRACE(&restarts - layouts);
    for (const SourceKind kind : {SourceKind::Memory, SourceKind::Stream}) {
      EXPECT_EQ(decodeJpeg(spliced, {.width = kWidth, .height = kHeight, .source = kind}),
                expected);
    }

    // A region decoder replays each scan from the map.
    const test::Source mapped(spliced, SourceKind::Memory, NALVO_COLOR_RGBA8888,
                              NALVO_OPTION_KEEP_STATE);
    // The scan has to come first, because it records the map from which the region is decoded.
    ASSERT_EQ(NALVODRUV_ScanHuffmanInfo(mapped.job()), 1);
    Bytes region(40 * 30 * 4);
    // The region starts at 37, 21 and measures 40 by 30. Its corner falls inside an MCU, so blocks
    // are decoded that are only partly shown.
    ASSERT_EQ(NALVODRUV_DecodeRegion(mapped.job(), region.data(), kWidth, kHeight,
                                     NALVO_PACK_PAIR(37, 21), NALVO_PACK_PAIR(40, 30), 1),
              1);
    EXPECT_EQ(region, test::cropPixels(*expected, kWidth, 4, 37, 21, 40, 30));
  }
}

TEST(Progressive, AFileCutShortFailsUnlessOnlyItsLastRowsSuffer) {
  const Bytes file = test::makeNoiseJpeg(kWidth, kHeight, "-progressive -quality 95");
  const size_t lastScan = test::findMarker(file, Marker::Sos, 9);
  const Bytes whole = decodeJpeg(file, kFullSize).value();
  const Bytes late = decodeJpeg(ByteSpan(file).first(file.size() - 20), kFullSize).value();
  // The first 64 rows must survive the loss of the last 20 bytes; only the 11 rows below them may
  // differ.
  const size_t intact = size_t{kWidth} * 64 * 4;
  EXPECT_TRUE(test::bytesMatch(ByteSpan(late).first(intact), ByteSpan(whole).first(intact)));

  test::LogCapture log;
  EXPECT_FALSE(decodeJpeg(ByteSpan(file).first(lastScan + 100), kFullSize));
  EXPECT_THAT(log.take(), testing::Contains("4 NJPEG: [DRUVJ_ProgDecodeSingleiMcu:12624]"));
}

// Runs the decoders, which are given in the order of Pass, over a gray file of four scans.
std::vector<Block> decodeByMcus(OpenDecoder& jpeg, const std::array<DecodeMcuFunc, 4>& decoders) {
  std::vector<Block> blocks(jpeg.mcuCount());
  // One round for each scan, with the slot moving along so that every scan has its own snapshots.
  for (jpeg->snapshots.slot = 0;; ++jpeg->snapshots.slot) {
    for (uint32_t mcu = 0; mcu < blocks.size(); ++mcu) {
      // No row loop runs here, so the row is set by hand. A gray MCU is one block, 19 to a row at
      // this width, which puts MCU 40 in row 2.
      jpeg->imcuRow = mcu / jpeg->scan.mcusPerRow;
      // A scan adds to what earlier scans left, so the block is loaded before the call and stored
      // after it. A refinement that started from zeros would lose the higher bits.
      jpeg.blocks[0] = blocks[mcu];
      EXPECT_EQ(jpeg.decodeOver(decoders[static_cast<size_t>(passOf(jpeg->scan))], mcu), 1);
      blocks[mcu] = jpeg.blocks[0];
    }
    Status status = Status::Ok;
    DRUVJ_ParseNextMarker(jpeg.get(), &status);
    // The end marker is the regular way out. A scan that cannot be set up also ends the loop, and
    // the caller then sees incomplete coefficients.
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

  // The four scans are one for each pass: DC and AC down to bit 1, then bit 0 of each. The restart
  // interval of five MCUs also takes the decoders through restarts within a row.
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

  // Without a map the resuming form must refuse. The map is then borrowed from the recording
  // decoder, which has to have finished all its scans by this point.
  EXPECT_EQ(resuming.decode(DRUVJ_ProgDecodeMcu_DCRegion), 0);
  resuming->snapshots.map = recording->snapshots.map;
  EXPECT_EQ(decodeByMcus(resuming,
                         {DRUVJ_ProgDecodeMcu_DCRegion, DRUVJ_ProgDecodeMcu_ACRegion,
                          DRUVJ_ProgDecodeMcuRefine_DCRegion, DRUVJ_ProgDecodeMcuRefine_ACRegion}),
            expected);
}

}  // namespace
}  // namespace nalvo::jpeg
