// The exported stages that no strategy calls, driven as an outside caller would.
#include <gtest/gtest.h>

#include "jpeg/decode/band_decoder.h"
#include "jpeg/decode/mid_point.h"
#include "jpeg/decode/mid_point_bands.h"
#include "jpeg/decode/region_map.h"
#include "jpeg/decode/region_stripes.h"
#include "jpeg/decode/row_runner.h"
#include "jpeg/decode/scan_and_merge.h"
#include "support/jpeg_kinds.h"

namespace nalvo::jpeg {
namespace {

using namespace test;

// The height is no multiple of 16: 26 MCU rows cover 416 rows and a last one holds the remaining
// 4.
constexpr Size kImage{48, 420};
constexpr size_t kRowBytes = size_t{kImage.width} * 4;

Bytes wholeOf(ByteSpan jpeg) { return mustDecode(jpeg, {kImage.width, kImage.height}); }

TEST(InnerStages, OneDecoderGoesOnWhereAnotherSavedItsMidPoint) {
  // Row 160 is an MCU row boundary but not a restart: 10 rows of 3 MCUs make 30, which is 4
  // intervals of 7 and 2 MCUs more. The lower decoder therefore depends on the saved state.
  constexpr uint32_t kMeetingRow = 160;
  const Bytes jpeg = makeJpeg(kImage.width, kImage.height, "-restart 7B");
  Bytes pixels(kRowBytes * kImage.height);

  const Source source(jpeg);
  const Decoder upper = openDecoder(*source.job(), kImage);
  upper->output.aimAt(pixels.data());
  DRUVJ_Decode_Dualcore_Nowait(source.job(), nullptr, &*upper, kMeetingRow, Scale::kFull);
  ASSERT_EQ(SAVE_MID_POINT(&*upper), 1);

  const TempFile copy(jpeg);
  DecInfoPtr child(
      DRUVJ_CreateTemporaryDecInfoWithIIO(source.job(), NALVO_IO_PATH, copy.path().c_str(), 0));
  ASSERT_TRUE(child);
  child->region = makeRegion(0, kMeetingRow, kImage.width, kImage.height - kMeetingRow);
  // The exchange leaves null behind, so the mid-point belongs to one job at a time.
  child->midPoints.current = std::exchange(source.job()->midPoints.current, nullptr);
  const Decoder lower = openDecoder(std::move(child), kImage);
  lower->output.aimAt(&pixels[kRowBytes * kMeetingRow]);
  processMidPoint(&*lower);
  // Checked before decoding goes on: the position is counted in rows of the whole image, not of
  // the child's region.
  EXPECT_EQ(lower->output.scaledRow, kMeetingRow);
  DRUVJ_Decode_Dualcore_Nto1(lower->job, nullptr, &*lower, kImage.height, Scale::kFull);
  EXPECT_TRUE(bytesMatch(pixels, wholeOf(jpeg)));
}

TEST(InnerStages, AScanTaskCompletesTheSnapshots) {
  const Source source(makeJpeg(kImage.width, kImage.height));
  const Decoder decoder = openDecoder(*source.job(), kImage);
  // The entropy state has to exist before the scan; by itself it leaves the snapshots incomplete.
  ASSERT_TRUE(_createEntropyState(&*decoder));
  EXPECT_FALSE(snapshotsAreComplete(*decoder));
  ScanTaskArg task{.scanner = &*decoder};
  scan_jpeg_mid_point(&task);
  EXPECT_TRUE(snapshotsAreComplete(*decoder));
}

TEST(InnerStages, TheStripesOfARegionLieOnTheGridOfTheImage) {
  const Source source(makeJpeg(kImage.width, kImage.height));
  DecInfo* job = source.job();
  // Until a region map exists the MCU height reads as UINT32_MAX.
  EXPECT_EQ(DRUVJ_GetMcuHeight(job), UINT32_MAX);
  ASSERT_EQ(DRUVJ_CreateRegionMap(job, nullptr), 1);
  EXPECT_EQ(DRUVJ_GetMcuHeight(job), 16U);

  Bytes pixels(kRowBytes * 300);
  job->sampleSize = 1;
  EXPECT_EQ(DRUVJ_MakeRDJobList(job, pixels.data(), 0, NALVO_PACK_PAIR(kImage.width, 100)), 0);
  ASSERT_EQ(DRUVJ_MakeRDJobList(job, pixels.data(), NALVO_PACK_PAIR(0, 100),
                                NALVO_PACK_PAIR(kImage.width, 300)),
            1);
  // Rows 100 to 399 are cut at multiples of 128 in the image, not in the region, so the first
  // stripe has 128 - 100 = 28 rows and the last 400 - 384 = 16.
  for (const RowSpan expected : {RowSpan{100, 28}, {128, 128}, {256, 128}, {384, 16}}) {
    const RegionJob* stripe = DRUVJ_GetOneJob(job);
    ASSERT_TRUE(stripe);
    EXPECT_EQ((RowSpan{stripe->firstRow, stripe->rows}), expected);
    // Output counts from the region's top: the stripe at row 128 starts 28 rows into the buffer.
    EXPECT_EQ(stripe->output, &pixels[kRowBytes * (expected.top - 100)]);
  }
  EXPECT_FALSE(DRUVJ_GetOneJob(job));
}

TEST(InnerStages, AllScansOfABandDecodeCanBeFoundInOneCall) {
  const Bytes jpeg = makeJpeg(kImage.width, kImage.height, "-progressive");
  const Source source(jpeg);
  DecInfo* job = source.job();
  ASSERT_EQ(NALVODRUV_InitJPEGIter(job, nullptr, kImage.width, kImage.height), 1);
  // This takes in the scans up front, so the single prepare call below already reports done, where
  // a caller would otherwise repeat it while it reports more.
  ASSERT_EQ(DRUVJ_JPEGDecIterInitProg(&*decoderIn(job->jpeg.bandDecoder)->decoder),
            static_cast<int>(Status::Ok));
  EXPECT_EQ(NALVODRUV_PrepareJPEGIter(job, kImage.width, kImage.height), NALVO_BAND_DONE);
  Bytes pixels(kRowBytes * kImage.height);
  EXPECT_EQ(
      NALVODRUV_DecodeJPEGIter(job, pixels.data(), kImage.width, kImage.height, 0, kImage.height),
      NALVO_BAND_DONE);
  EXPECT_TRUE(bytesMatch(pixels, wholeOf(jpeg)));
}

}  // namespace
}  // namespace nalvo::jpeg
