// The geometry and the quantisers of a scan, and the small exported helpers beside them.
#include "jpeg/setup/scan_setup.h"

#include <gtest/gtest.h>

#include "support/jpeg_stages.h"
#include "support/log_capture.h"

namespace nalvo::jpeg {
namespace {

using test::decodeJpeg;

// Decodes small generated JPEG files after patching single header bytes, to check how a scan
// derives its MCU layout and picks its quantisers. The edits keep every offset valid, so a changed
// result comes from the patched field alone. The last two tests call the exported helpers
// directly, on a kept decoder and on a bare sample array.
constexpr uint32_t kSide = 40;

// Within a frame header: the id, the sampling and the table number of a component.
size_t componentField(ByteSpan file, Marker frame, size_t component, size_t field) {
  // The ten bytes skipped are the marker, length, precision, height, width and component count.
  return test::findMarker(file, frame) + 10 + 3 * component + field;
}

TEST(ScanSetup, AnMcuHasAtMostTenBlocks) {
  Bytes file = test::makeJpeg(kSide, kSide, "-sample 4x2");
  EXPECT_EQ(OpenDecoder(file)->scan.blocksInMcu, 10U);

  // 4 x 4 sampling makes 16 luma blocks, and the two chroma blocks bring the MCU to 18, where 4 x
  // 2 gave exactly 8 + 2 = 10.
  file[componentField(file, Marker::Sof0, 0, 1)] = 0x44;
  test::LogCapture log;
  EXPECT_FALSE(decodeJpeg(file, {kSide, kSide}));
  EXPECT_EQ(log.take().at(0), "4 NJPEG: [DRUVJ_SetupScan:17280]");
}

TEST(ScanSetup, AMissingQuantTableIsBorrowedOnlyFromAHigherSlot) {
  const Bytes file = test::makeJpeg(kSide, kSide, "-grayscale");
  const auto expected = decodeJpeg(file, {kSide, kSide});
  const test::LogCapture quiet;
  const auto with = [&](uint8_t defined, uint8_t used) {
    Bytes edited = file;
    edited[test::findMarker(file, Marker::Dqt) + 4] = defined;
    edited[componentField(file, Marker::Sof0, 0, 2)] = used;
    return decodeJpeg(edited, {kSide, kSide});
  };
  // A failed decode is empty too, so without this check the comparisons below could pass on two
  // failures.
  ASSERT_TRUE(expected);
  EXPECT_EQ(with(2, 0), expected);
  EXPECT_EQ(with(2, 1), expected);
  EXPECT_FALSE(with(2, 3));
  EXPECT_FALSE(with(0, 1));
}

TEST(ScanSetup, AComponentKeepsTheQuantisersOfItsFirstScanWhateverItsId) {
  const Bytes file = test::makeJpeg(kSide, kSide);
  Bytes edited = test::transcodeWithScans(
      file, "0: 0 0 0 0; 1: 0 0 0 0; 2: 0 0 0 0; 0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0;");
  for (size_t component = 0; component < 3; ++component) {
    --edited[componentField(edited, Marker::Sof2, component, 0)];
  }
  // The ids in the scan headers must follow those in the frame header, or the scans would name
  // unknown components.
  for (size_t scan = 0; scan < 6; ++scan) --edited[test::findMarker(edited, Marker::Sos, scan) + 5];
  // The new table overwrites slot 0 just before the first AC scan. Its entries of 99 would change
  // the picture if a component looked its table up again after its DC scan.
  edited = test::withSegment(edited, Marker::Dqt, Bytes{0} + Bytes(64, 99),
                             test::findMarker(edited, Marker::Sos, 3));
  EXPECT_EQ(decodeJpeg(edited, {kSide, kSide}), decodeJpeg(file, {kSide, kSide}).value());
}

TEST(ScanSetup, CountsTheSnapshotSlotsOfARegionMap) {
  // Two interleaved scans, four of luma with two rows each, and four of chroma.
  const test::Source source(test::makeJpeg(kSide, kSide, "-progressive"), SourceKind::Memory,
                            NALVO_COLOR_RGBA8888, NALVO_OPTION_KEEP_STATE);
  ASSERT_EQ(NALVODRUV_ScanHuffmanInfo(source.job()), 1);
  const JpegInfo* kept = keptDecoderOf(*source.job());
  EXPECT_EQ(DRUVJ_GetCurrentSnapshotNumber(kept), 14);
  EXPECT_EQ(DRUVJ_GetSnapshotNumber(kept, 2), 3);
  EXPECT_EQ(DRUVJ_GetSnapshotNumber(kept, -1), 0);
  // 40 pixels are 5 luma blocks but are padded to three MCUs of 16, which makes 48 / 5 = 9.
  EXPECT_EQ(DRUVJ_GetMcuSampleWidth(kept), 48U / 5);  // the last scan is one of luma

  EXPECT_EQ(NALVODRUV_DestroyJpegInfo(source.job()), 1);
  EXPECT_EQ(NALVODRUV_DestroyJpegInfo(source.job()), 1);
  EXPECT_EQ(NALVODRUV_DestroyJpegInfo(nullptr), 0);
}

TEST(ScanSetup, SampleArraysAreGrayAndPadded) {
  uint32_t flag = 1;
  uint8_t** rows = DRUVJ_AllocSampleArry(nullptr, 100, 3, &flag);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(Bytes(rows[0], rows[2] + 128), Bytes(size_t{3} * 128, 128));
  EXPECT_EQ(flag, 0U);
  // The samples are one block that starts at rows[0], so it must be freed before the array that
  // holds its address.
  DRUV_FakeFree(rows[0]);
  DRUV_FakeFree(rows);
  EXPECT_EQ(DRUVJ_AllocSampleArry(nullptr, UINT32_MAX, 2, nullptr), nullptr);
}

}  // namespace
}  // namespace nalvo::jpeg
