// Size queries, and the decodes that a decInfo record steers.
#include "dng/front/decoded.h"
#include "dng/front/request_fields.h"
#include "support/log_capture.h"

namespace nalvo::dng {
namespace {

using namespace test;

// A picture of 40 x 30 whose default crop starts at (x, y). The crop is written as given, so it
// may pass the edges.
Bytes croppedFile(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  return writeDng(bayerDng(40, 30)
                      .set(Tag::DefaultCropOrigin, shorts({x, y}))
                      .set(Tag::DefaultCropSize, shorts({width, height})));
}

TEST(EntryPoints, TheSizeQueryClampsTheCropAndGivesTheLevels) {
  const Bytes file = croppedFile(10, 2, 40, 20);
  const decInfo info = sizeOf(file);
  // Width and height are those of the full picture. The crop is reported apart from them: from
  // column 10 just 30 of the 40 columns are left, while rows 2 to 22 fit as they are.
  EXPECT_EQ(std::pair(info.width, info.height), std::pair(40U, 30U));
  EXPECT_EQ(cropOf(info), (Crop{10, 2, 30, 20}));
  EXPECT_EQ(info.SamplesPerPixel, 1U);
  EXPECT_EQ(info.fileBlackLevel[0], kSceneBlack);
  EXPECT_EQ(info.fileWhiteLevel[0], kSceneWhite);
  // An origin past the edge is reported as it was stored, with a size of 0 x 0.
  EXPECT_EQ(cropOf(sizeOf(croppedFile(41, 30, 5, 5))), (Crop{41, 30, 0, 0}));

  decInfo fromFile{};
  EXPECT_EQ(parseDNGImage(TempFile(file).c_str(), &fromFile), NALVO_DNG_OK);
  EXPECT_EQ(cropOf(fromFile), cropOf(info));
}

TEST(EntryPoints, MissingSourcesAndHandlesAreRefused) {
  const Bytes noise(16, 'x');
  decInfo info{};
  LogCapture log;
  EXPECT_EQ(parseDNGImageBuffer(noise.data(), 16, &info), 0);
  // One byte makes the difference: 16 bytes of noise are looked at and give 0, while 15 are
  // treated like a buffer that is not there. That is why the log holds two lines, this one and the
  // one for the missing path, and none for the first call.
  EXPECT_EQ(parseDNGImageBuffer(noise.data(), 15, &info), NALVO_DNG_ERROR_UNKNOWN);
  EXPECT_EQ(parseDNGImage(nullptr, &info), NALVO_DNG_ERROR_UNKNOWN);
  EXPECT_THAT(log.take(), testing::ElementsAre("6 Dng error: ERROR : InputBuffer is empty",
                                               "6 Dng error: ERROR : fileName is empty"));

  uint8_t pixel[4];
  // The codes differ by family: the plain decodes answer a missing source with a bad format, the
  // region calls answer noise with a plain failure, and cancelling or finalizing a record without
  // a live handle gives 0.
  EXPECT_EQ(decodeDNGImageBuffer(nullptr, 100, pixel, &info), NALVO_DNG_ERROR_BAD_FORMAT);
  EXPECT_EQ(decodeDNGImage(nullptr, pixel, &info), NALVO_DNG_ERROR_BAD_FORMAT);
  EXPECT_EQ(parseDNGImageBuffer_for_RD(noise.data(), 16, &info), NALVO_DNG_FAILED);
  EXPECT_EQ(decodeDNGImageBuffer_for_RD(noise.data(), 16, pixel, &info), NALVO_DNG_FAILED);
  EXPECT_EQ(cancelDecoding_for_RD(&info), 0);
  EXPECT_EQ(finalizeHandle(&info), 0);
}

TEST(EntryPoints, TheCropIsCentredOrCutToTheBuffer) {
  const Decoded whole = decodeWhole(croppedFile(0, 0, 40, 30));
  // What the crop of the file below should show: rows 3 to 13 and columns 5 to 25 of the full
  // picture. It is built from the uncropped file, so the crop code does not vouch for itself.
  const Decoded crop{1, 20, 10, window(whole, {3, 5, 13, 25})};
  const Bytes file = croppedFile(5, 3, 20, 10);
  decInfo info{};
  info.width = 25;
  info.height = 6;
  // The buffer is 5 columns wider than the crop and 4 rows lower. The spare columns are split into
  // 2 on the left and 3 on the right, which the area from -2 to 23 expresses, and the rows are cut
  // at the bottom.
  EXPECT_TRUE(bytesMatch(decodeWith(file, info).pixels, window(crop, {0, -2, 6, 23})));

  // Sides of 0 reach to the edges, and an origin outside leaves nothing to show.
  info.width = 35;
  // 35 x 27 is exactly what 40 x 30 leaves from (5, 3), so nothing is centred or cut in the next
  // decode.
  info.height = 27;
  EXPECT_TRUE(
      bytesMatch(decodeWith(croppedFile(5, 3, 0, 0), info).pixels, window(whole, {3, 5, 30, 40})));
  const Decoded outside = decodeWith(croppedFile(40, 3, 5, 5), info);
  EXPECT_EQ(outside.result, NALVO_DNG_FAILED);
  EXPECT_TRUE(isFilledWith(outside.pixels, 0));
}

TEST(EntryPoints, RegionsAreTheSameWithAndWithoutAHandle) {
  const Bytes file = croppedFile(3, 1, 34, 28);
  const Decoded whole = decodeWhole(file);
  decInfo opened{};
  ASSERT_EQ(parseDNGImageBuffer_for_RD(file.data(), file.size(), &opened), NALVO_DNG_OK);
  EXPECT_STREQ(opened.make, "Nalvo");

  for (const auto decode : {decodeDNGImageBuffer, decodeDNGImageBuffer_for_RD}) {
    // A fresh copy for each function, because the decode writes into the record.
    decInfo info = opened;
    storeRegion(info, {7, 9, 20, 25});
    Decoded region = decodeWith(file, info, decode);
    EXPECT_EQ(std::tuple(region.result, region.width, region.height), std::tuple(1, 16U, 13U));
    // The region was given relative to the crop. The record comes back with the crop's origin
    // added, 3 columns and 1 row: {7, 9, 20, 25} turns into {8, 12, 21, 28}.
    EXPECT_EQ(regionOf(info), (NalvoDngRect{8, 12, 21, 28}));
    // The region fills the front of the buffer without gaps between its rows, 16 x 13 x 4 = 832
    // bytes, and what follows is not part of it.
    region.pixels.resize(16 * 13 * 4);
    EXPECT_TRUE(bytesMatch(region.pixels, window(whole, {7, 9, 20, 25})));

    // Empty, inverted, and larger than the buffer.
    for (const NalvoDngRect& unfit : {NalvoDngRect{10, 0, 10, 4}, {4, 4, 2, 2}, {0, 0, 13, 17}}) {
      // The record holds 16 x 13 since the decode above, and the buffers here are made to that
      // size. A region 17 wide is therefore one column too large.
      storeRegion(info, unfit);
      const Decoded refused = decodeWith(file, info, decode);
      EXPECT_EQ(refused.result, NALVO_DNG_FAILED);
      EXPECT_TRUE(isFilledWith(refused.pixels, 0));
    }
  }
  // No region was stored in this record, and an empty one is refused even with a live handle.
  EXPECT_EQ(decodeWith(file, opened, decodeDNGImageBuffer_for_RD).result, NALVO_DNG_FAILED);

  storeRegion(opened, {0, 0, 8, 8});
  cancelDecoding_for_RD(&opened);
  const Decoded cancelled = decodeWith(file, opened, decodeDNGImageBuffer_for_RD);
  // On a handle, a cancel counts as success with a cleared buffer. A cancel through the record of
  // a plain decode is a failure, as TheRecordAsksForNoiseReductionAndCancels shows.
  EXPECT_EQ(cancelled.result, NALVO_DNG_OK);
  EXPECT_TRUE(isFilledWith(cancelled.pixels, 0));
  finalizeHandle(&opened);
}

TEST(EntryPoints, UserLevelsReplaceTheFiles) {
  const Bytes file = writeDng(bayerDng(20, 16));
  decInfo info = sizeOf(file);
  // The user's levels lie in a grid with room for 8 columns of 4 samples per row. In this pattern
  // of 2 rows and 1 column, the second row thus starts at index 8 x 4 = 32.
  info.UserBlackLevelRepeatRows = 2;
  info.UserBlackLevelRepeatCols = 1;
  info.userBlackLevel[0] = 100;
  info.userBlackLevel[8 * 4] = 900;
  info.userWhiteLevel[0] = 9000;
  // UseInfo is still 0, so the levels in the record must have no effect.
  EXPECT_TRUE(bytesMatch(decodeWith(file, info).pixels, decodeWhole(file).pixels));

  info.UseInfo = 1;
  // The same three levels stored as tags. The record and the tags have to lead to the same pixels.
  const Bytes twin = writeDng(bayerDng(20, 16)
                                  .set(Tag::BlackLevelRepeatDim, shorts({2, 1}))
                                  .set(Tag::BlackLevel, shorts({100, 900}))
                                  .set(Tag::WhiteLevel, shorts({9000})));
  EXPECT_TRUE(bytesMatch(decodeWith(file, info).pixels, decodeWhole(twin).pixels));

  // A pattern side has to lie between 1 and 8; these are the first values beyond either end.
  for (const uint32_t repeat : {0, 9}) {
    info.UserBlackLevelRepeatCols = repeat;
    EXPECT_EQ(decodeWith(file, info).result, NALVO_DNG_ERROR_BAD_FORMAT);
  }
}

TEST(EntryPoints, TheRecordAsksForNoiseReductionAndCancels) {
  const Bytes file = writeDng(bayerDng(40, 30));
  decInfo info = sizeOf(file);
  info.count_nr = 1;
  const Bytes denoised = decodeWith(file, info).pixels;
  // If the filter changed nothing, the comparisons below would hold even for a request that is
  // ignored.
  EXPECT_NE(denoised, decodeWhole(file).pixels);
  DecodeRequest request{};
  request.noiseReduction = 1;
  EXPECT_TRUE(bytesMatch(decodeWhole(file, request).pixels, denoised));
  // A region that covers the whole picture has to be filtered like the whole decode.
  EXPECT_TRUE(bytesMatch(Instance(file).decode({0, 0, 30, 40}, request).pixels, denoised));

  // The cancel is kept in the record, so it also stops a decode that begins after it.
  EXPECT_EQ(NDngCancelDecoding(&info), 1);
  const Decoded cancelled = decodeWith(file, info);
  EXPECT_EQ(cancelled.result, NALVO_DNG_FAILED);
  EXPECT_TRUE(isFilledWith(cancelled.pixels, 0));
}

}  // namespace
}  // namespace nalvo::dng
