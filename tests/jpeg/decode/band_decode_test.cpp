// Band-by-band decoding, with and without context rows, from the top and from mid-points.
#include <gmock/gmock.h>

#include <algorithm>

#include "support/allocation_failure.h"
#include "support/jpeg_fixtures.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

// JPEGs are decoded in bands, mostly of 16 rows, and the result is compared with a decode of the
// whole picture. PreparedSource opens a job, installs any mid-points and runs preparation to its
// end. Then joinBands gathers plain bands into one image, while expectBandsWithContext checks
// bands that carry extra rows above and below against what bandWithContext cuts from the whole.
// Mid-points are recorded by a complete decode in one job and copied into another, where they let
// a decoder start partway down.
constexpr uint32_t kBandRows = 16;
constexpr uint32_t kAtStart = NALVO_BAND_AT_BUFFER_START;
constexpr uint32_t kWithMap = NALVO_BAND_KEEP_REGION_MAP;
constexpr uint32_t kRgba = NALVO_COLOR_RGBA8888;

// Preparation may take several calls, as with progressive files. This returns the first answer
// other than MORE, so a failure ends the loop as well.
int prepareFully(DecInfo* job, uint32_t width, uint32_t height) {
  int result = NALVO_BAND_MORE;
  while (result == NALVO_BAND_MORE) result = NALVODRUV_PrepareJPEGIter(job, width, height);
  return result;
}

// The mid-points have to be in their slots before preparation, which checks them and refuses bad
// ones. The outcome is only stored, so tests can expect a failure.
struct PreparedSource : Source {
  PreparedSource(ByteSpan jpeg, const JpegRequest& request, std::span<const MidPoint> points = {})
      : Source(jpeg, request.source, request.colorType, request.options) {
    job()->midPoints.count = static_cast<int32_t>(points.size());
    // A slot holds a raw pointer, so release() passes the new record to the job.
    for (size_t i = 0; i < points.size(); ++i) {
      *(job()->midPoints.slots[i] = allocateRecord<MidPoint>().release()) = points[i];
    }
    prepared = prepareFully(job(), request.width, request.height);
  }
  int prepared = 0;
};

// A band decode uses the transforms that a whole decode uses under this option.
Bytes wholeImage(ByteSpan jpeg, JpegRequest request) {
  // The request was taken by value, so the added option does not reach the caller's copy.
  request.options |= NALVO_OPTION_BANDS;
  return decodeJpeg(jpeg, request).value();
}

// Where one plane lies in a buffer laid out for the whole image. The step is 1 for luma and packed
// pixels and 2 for chroma with half the rows.
struct Plane {
  size_t start, rowBytes;
  uint32_t rows, step;  // output rows for each of its own
};

std::vector<Plane> planesOf(uint32_t type, uint32_t width, uint32_t rows) {
  // Halves are rounded up. For I420 at 203 x 165, luma takes 33,495 bytes and a chroma plane 102 *
  // 83 = 8,466, so the planes start at 0, 33,495 and 41,961.
  const size_t luma = size_t{width} * rows, half = (width + 1) / 2;
  const uint32_t halfRows = (rows + 1) / 2;
  if (type == NALVO_COLOR_I420) {
    return {{0, width, rows, 1},
            {luma, half, halfRows, 2},
            {luma + half * halfRows, half, halfRows, 2}};
  }
  // I420 has returned already, so here the two chroma values share one plane with rows of 2 * half
  // bytes.
  if (isYuv420(ColorType{type})) return {{0, width, rows, 1}, {luma, 2 * half, halfRows, 2}};
  return {{0, outputSize(type, width, 1), rows, 1}};
}

// Every band through a buffer of its own, gathered into one image. Empty after a failure.
Bytes joinBands(DecInfo* job, const JpegRequest& request, uint32_t mode) {
  const auto planes = planesOf(request.colorType, request.width, request.height);
  Bytes image(outputSize(request.colorType, request.width, request.height));
  for (int result = NALVO_BAND_MORE; result != NALVO_BAND_DONE;) {
    // The position comes from the decoder rather than a counter here, so a band that advanced
    // wrongly shows up in the joined image.
    const uint32_t top = NALVODRUV_GetCurOutputRow(job);
    const uint32_t rows = std::min(kBandRows, request.height - top);
    // Chroma keeps its whole-image offset even in a band's buffer, which ends right after the
    // band's last row. For I420 at 203 x 165, the final 5 rows need 41,961 + 102 * 3 = 42,267
    // bytes.
    Bytes band(planes.back().start + planes.back().rowBytes * ceilDiv(rows, planes.back().step));
    result =
        NALVODRUV_DecodeJPEGIter(job, band.data(), request.width, request.height, mode, kBandRows);
    // DONE must come with the last band, neither earlier nor later. The empty result then fails
    // the caller's comparison.
    if (result != (top + rows < request.height ? NALVO_BAND_MORE : NALVO_BAND_DONE)) return {};
    for (const Plane& plane : planes) {
      // Rows are counted in the plane's own units: a band starting at output row 32 goes to chroma
      // row 16.
      std::copy_n(&band[plane.start], plane.rowBytes * ceilDiv(rows, plane.step),
                  &image[plane.start + top / plane.step * plane.rowBytes]);
    }
  }
  return image;
}

// The buffer of the band that starts at `top`, for a decoder that knows no row above `firstRow`.
Bytes bandWithContext(ByteSpan whole, const JpegRequest& request, uint32_t top,
                      uint32_t firstRow = 0) {
  const auto from = planesOf(request.colorType, request.width, request.height);
  // With separate chroma the margin is two output rows, which is one chroma row; packed formats
  // get one row on either side.
  const uint32_t margin = from.size() > 1 ? 2 : 1;
  Bytes band;
  for (const Plane& plane : from) {
    // Signed arithmetic is needed because the first band begins above the image: for top 0, chroma
    // starts at (0 - 2) / 2 = -1, where unsigned values would wrap.
    const int first =
        (static_cast<int>(top) - static_cast<int>(margin)) / static_cast<int>(plane.step);
    const int last = static_cast<int>(plane.rows) - 1;
    for (int row = first; row < first + static_cast<int>((kBandRows + 2 * margin) / plane.step);
         ++row) {
      // Only the margin repeats the last row; anything further down is filler, 0 for luma or
      // packed pixels and 128 for chroma. In a packed image of 165 rows, the last band has rows
      // 159 to 176: 165 repeats row 164, and 166 onwards are zero.
      if (row > last + static_cast<int>(margin / plane.step)) {
        band.insert(band.end(), plane.rowBytes, plane.step == 1 ? 0 : 128);
        continue;
      }
      // Rows above the start repeat firstRow, since a decoder that began at a mid-point has not
      // seen what lies higher.
      const int source = std::clamp(row, static_cast<int>(firstRow / plane.step), last);
      const auto bytes = whole.subspan(plane.start + source * plane.rowBytes, plane.rowBytes);
      band.insert(band.end(), bytes.begin(), bytes.end());
    }
  }
  return band;
}

// Runs decoder `index` to the end of the image.
void expectBandsWithContext(DecInfo* job, ByteSpan whole, const JpegRequest& request,
                            int32_t index = 1, uint32_t firstRow = 0, uint32_t mode = kAtStart) {
  // Begins at the first band boundary at or below firstRow, so a first row of 20 gives 32.
  for (uint32_t top = roundUp(firstRow, kBandRows); top < request.height; top += kBandRows) {
    const Bytes expected = bandWithContext(whole, request, top, firstRow);
    // The pattern exposes rows that the decoder failed to write, including filler rows that should
    // be zero.
    Bytes band(expected.size(), 0x5A);
    // Jobs without mid-points use the plain call, which takes no decoder index; the others need
    // the index.
    const int result =
        job->midPoints.count == 0
            ? NALVODRUV_DecodeJPEGIter4BDX(job, band.data(), request.width, request.height, mode,
                                           kBandRows)
            : NALVODRUV_DecodeJPEGMidpIter4BDX(job, band.data(), request.width, request.height,
                                               mode, index, kBandRows);
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(result, top + kBandRows < request.height ? NALVO_BAND_MORE : NALVO_BAND_DONE) << top;
    ASSERT_TRUE(bytesMatch(band, expected)) << "band at row " << top;
  }
}

void expectRegionMap(DecInfo* job, ByteSpan jpeg, uint32_t width, uint32_t height) {
  ASSERT_NE(job->jpeg.keptDecoder, nullptr);
  // The region decode covers the full image and must match an ordinary decode, whatever scale the
  // bands had.
  job->options |= NALVO_OPTION_KEEP_STATE;
  Bytes pixels(outputSize(job->colorType, width, height));
  EXPECT_EQ(NALVODRUV_DecodeRegion(job, pixels.data(), width, height, 0,
                                   NALVO_PACK_PAIR(width, height), 1),
            1);
  EXPECT_TRUE(bytesMatch(pixels, decodeJpeg(jpeg, {width, height, job->colorType}).value()));
}

std::vector<MidPoint> recordMidPoints(ByteSpan jpeg, uint32_t width, uint32_t height,
                                      int32_t count) {
  const Source source(jpeg);
  // The count has to be set before the decode, which fills that many slots at most.
  source.job()->midPoints.count = count;
  Bytes pixels(outputSize(kRgba, width, height));
  EXPECT_EQ(NALVODRUV_PDecodeJPEG(source.job(), pixels.data(), width, height, 1), 1);
  // Each band would record its own mid-points into the same slots.
  EXPECT_EQ(source.job()->family.childrenMade, 0U);
  std::vector<MidPoint> points;
  // Slots can stay null when fewer mid-points were made than asked for. The points are copied out
  // because the job ends with this function.
  for (const MidPoint* point : source.job()->midPoints.slots) {
    if (point) points.push_back(*point);
  }
  return points;
}

TEST(BandDecode, JoinedBandsEqualTheWholeImage) {
  // Neither side is a multiple of 8 or 16, so the last blocks of rows and columns are only partly
  // visible.
  const Bytes baseline = makeJpeg(203, 165);
  const Bytes files[] = {baseline,
                         transcodeJpeg(baseline, "-progressive"),
                         transcodeWithScans(baseline, "0; 1 2;"),
                         makeJpeg(203, 165, "-sample 1x3 -restart 5B"),
                         makeJpeg(203, 165, "-sample 2x2,1x2,1x2 -restart 10B"),
                         makeJpeg(203, 165, "-grayscale -sample 2x2")};
  // The sizes cover full scale, a half (102 x 83), an eighth (25 x 21), other reductions,
  // enlargement and cropping, with packed and planar output.
  const JpegRequest requests[] = {
      {203, 165},
      {.width = 203, .height = 165, .colorType = NALVO_COLOR_I420, .source = SourceKind::Path},
      {102, 83, NALVO_COLOR_NV21},
      {25, 21, NALVO_COLOR_RGB565},
      {150, 122},
      {183, 149},  // ten rows to nine
      {203, 149, kRgba, NALVO_OPTION_FIT_STRETCH},
      {183, 149, NALVO_COLOR_RGB565},
      {220, 180, NALVO_COLOR_BGRA8888, NALVO_OPTION_FIT_STRETCH},
      {203, 91, kRgba, NALVO_OPTION_FIT_CROP},
      {210, 400, NALVO_COLOR_NV12, NALVO_OPTION_FIT_STRETCH},
  };
  for (const Bytes& jpeg : files) {
    for (const JpegRequest& request : requests) {
      SCOPED_TRACE(testing::Message()
                   << "file " << &jpeg - files << ", request " << &request - requests);
      const PreparedSource source(jpeg, request);
      EXPECT_TRUE(
          bytesMatch(joinBands(source.job(), request, kAtStart), wholeImage(jpeg, request)));
      // Without the flag that keeps a region map, the band decoder must be gone once the last band
      // is out.
      EXPECT_EQ(source.job()->jpeg.bandDecoder, nullptr);
    }
  }
}

TEST(BandDecode, FillsAWholeImageThatMovesBetweenCalls) {
  // Mode 0 takes a buffer for the whole image, and bands land at their final place. The 4:4:4 and
  // turned requests depend on it, since EndsOnBadArgumentsDamageAndCancels expects their like to
  // be refused when bands go to the buffer's start.
  const Bytes jpeg = makeJpeg(101, 75);
  for (const JpegRequest& request :
       {JpegRequest{101, 75, NALVO_COLOR_YUV444}, JpegRequest{101, 75, NALVO_COLOR_YUYV},
        JpegRequest{75, 101, kRgba, NALVO_OPTION_ROTATE_270}, JpegRequest{60, 60}}) {
    const PreparedSource source(jpeg, request);
    // Pixels that no band writes keep the background colour and are compared as such.
    Bytes image(outputSize(request.colorType, request.width, request.height), request.background);
    int result = NALVO_BAND_MORE;
    while (result == NALVO_BAND_MORE) {
      // Copies the image into new storage and drops the old, so a decoder that remembered the
      // previous address would write to freed memory.
      image = Bytes(image);
      result = NALVODRUV_DecodeJPEGIter(source.job(), image.data(), request.width, request.height,
                                        0, kBandRows);
    }
    EXPECT_EQ(result, NALVO_BAND_DONE);
    EXPECT_TRUE(bytesMatch(image, wholeImage(jpeg, request))) << request.colorType;
  }
}

TEST(BandDecode, ContextRowsRepeatTheEdgesOfTheImage) {
  // Heights 47 to 51 make the last band one row short, exactly full, or 1, 2 or 3 rows long, which
  // are the cases where edge repetition and filler meet.
  for (uint32_t height = 3 * kBandRows - 1; height <= 3 * kBandRows + 3; ++height) {
    for (const char* sampling : {"-sample 2x2", "-sample 1x1"}) {
      const Bytes jpeg = makeJpeg(37, height, sampling);
      for (const uint32_t type :
           {NALVO_COLOR_RGBA8888, NALVO_COLOR_RGB565, NALVO_COLOR_I420, NALVO_COLOR_NV12}) {
        SCOPED_TRACE(testing::Message() << height << " rows, " << sampling << ", type " << type);
        const JpegRequest request = {37, height, type};
        expectBandsWithContext(PreparedSource(jpeg, request).job(), wholeImage(jpeg, request),
                               request);
      }
    }
  }

  const PreparedSource oneBand(makeJpeg(8, kBandRows), {8, kBandRows});
  Bytes band(outputSize(kRgba, 8, kBandRows + 2));
  // A picture of exactly one band answers MORE to its first call and DONE only to a second, unlike
  // the last band of a taller picture. The buffer has 18 rows, for the band and a row on either
  // side.
  for (const int result : {NALVO_BAND_MORE, NALVO_BAND_DONE}) {
    EXPECT_EQ(
        NALVODRUV_DecodeJPEGIter4BDX(oneBand.job(), band.data(), 8, kBandRows, kAtStart, kBandRows),
        result);
  }
}

TEST(BandDecode, PreparesAProgressiveImageInTurns) {
  const Bytes jpeg = makeJpeg(64, 64, "-progressive");
  const auto answers = [&](uint32_t side) {
    const Source source(jpeg);
    std::vector<int> results(5);
    for (int& result : results) result = NALVODRUV_PrepareJPEGIter(source.job(), side, side);
    return results;
  };
  // 4 is MORE and 1 is DONE. Smaller outputs need fewer turns, down to none at an eighth, and
  // further calls after DONE keep answering DONE.
  EXPECT_THAT(answers(64), testing::ElementsAre(4, 4, 4, 1, 1));
  EXPECT_THAT(answers(16), testing::ElementsAre(4, 4, 1, 1, 1));
  EXPECT_THAT(answers(8), testing::Each(1));

  // Decoding after a single turn of preparation must still give the complete picture.
  const Source impatient(jpeg);
  ASSERT_EQ(NALVODRUV_PrepareJPEGIter(impatient.job(), 64, 64), NALVO_BAND_MORE);
  EXPECT_TRUE(
      bytesMatch(joinBands(impatient.job(), {64, 64}, kAtStart), wholeImage(jpeg, {64, 64})));
}

TEST(BandDecode, LeavesARegionMap) {
  const Bytes jpeg = makeJpeg(300, 163);
  for (const JpegRequest& request : {JpegRequest{300, 163}, JpegRequest{38, 20}}) {
    const PreparedSource source(jpeg, request);
    EXPECT_TRUE(bytesMatch(joinBands(source.job(), request, kAtStart | kWithMap),
                           wholeImage(jpeg, request)));
    // Once the image has ended, another call answers DONE and must write nothing; a single byte
    // would not hold even one pixel.
    uint8_t unused = 0;
    EXPECT_EQ(NALVODRUV_DecodeJPEGIter(source.job(), &unused, request.width, request.height,
                                       kAtStart | kWithMap, 2),
              NALVO_BAND_DONE);
    expectRegionMap(source.job(), jpeg, 300, 163);
    EXPECT_EQ(NALVODRUV_AbortJPEGIter(source.job()), NALVO_BAND_DONE);
  }

  // Only the closing scan reads as far as the damage.
  const JpegRequest middle = {300, 20, kRgba, NALVO_OPTION_FIT_CROP};
  const ByteSpan damaged = ByteSpan(jpeg).first(jpeg.size() * 3 / 4);
  const PreparedSource cut(damaged, middle);
  joinBands(cut.job(), middle, kAtStart | kWithMap);
  EXPECT_EQ(cut.job()->jpeg.keptDecoder, nullptr);
}

TEST(BandDecode, StartsOverWhenPreparedAfterItsEnd) {
  constexpr uint32_t kSide = 48;
  const Bytes jpeg = makeJpeg(kSide, kSide);
  const Source source(jpeg);
  // The second round uses the same job after DONE; preparing it again must rewind to the top. One
  // band of 48 rows covers the whole image.
  for (int round = 0; round < 2; ++round) {
    Bytes pixels(outputSize(NALVO_COLOR_RGBA8888, kSide, kSide));
    ASSERT_EQ(NALVODRUV_PrepareJPEGIter(source.job(), kSide, kSide), NALVO_BAND_DONE);
    EXPECT_EQ(NALVODRUV_DecodeJPEGIter(source.job(), pixels.data(), kSide, kSide,
                                       NALVO_BAND_KEEP_REGION_MAP, kSide),
              NALVO_BAND_DONE);
    EXPECT_TRUE(bytesMatch(pixels, decodeJpeg(jpeg, {kSide, kSide}).value())) << round;
  }
  EXPECT_EQ(NALVODRUV_AbortJPEGIter(source.job()), NALVO_BAND_DONE);
}

TEST(BandDecode, EndsOnBadArgumentsDamageAndCancels) {
  const Bytes jpeg = makeJpeg(64, 96);
  // Both functions have the same type, so one column of the table can hold either.
  const auto plain = NALVODRUV_DecodeJPEGIter, context = NALVODRUV_DecodeJPEGIter4BDX;
  const struct {
    const char* what;
    decltype(plain) call;
    JpegRequest request;
    // These go to the decode call, while preparation uses the size in the request. In "other size"
    // the job is prepared for 96 rows and then asked for 48.
    uint32_t height, mode, rows;
  } cases[] = {
      {"odd", plain, {64, 96}, 96, kAtStart, 7},
      {"no rows", context, {64, 96}, 96, kAtStart, 0},
      {"other size", plain, {64, 96}, 48, 0, 16},
      {"whole buffer", context, {64, 96}, 96, kWithMap, 16},
      {"turned", plain, {64, 96, kRgba, NALVO_OPTION_ROTATE_180}, 96, kAtStart, 16},
      {"4:4:4", plain, {64, 96, NALVO_COLOR_YUV444}, 96, kAtStart, 16},
      {"no writer", context, {64, 96, NALVO_COLOR_RGB888}, 96, kAtStart, 16},
  };
  // Two rows more than the image, for the context above and below a band of full height.
  Bytes buffer(outputSize(kRgba, 64, 98));
  for (const auto& c : cases) {
    const PreparedSource source(jpeg, c.request);
    EXPECT_EQ(c.call(source.job(), buffer.data(), 64, c.height, c.mode, c.rows), NALVO_BAND_FAILED)
        << c.what;
    // A refused call also drops the decoder, so there is nothing left to abort.
    EXPECT_EQ(NALVODRUV_AbortJPEGIter(source.job()), NALVO_BAND_NO_DECODER) << c.what;
  }

  const PreparedSource cancelled(jpeg, {64, 96});
  EXPECT_EQ(plain(cancelled.job(), buffer.data(), 64, 96, 0, 16), NALVO_BAND_MORE);
  // Cancelling between two bands must show in the very next call.
  cancelJob(*cancelled.job());
  EXPECT_EQ(plain(cancelled.job(), buffer.data(), 64, 96, 0, 16), NALVO_BAND_CANCELLED);

  const PreparedSource cut(ByteSpan(jpeg).first(jpeg.size() / 2), {64, 96});
  // One band of all 96 rows is certain to run into the missing half of the file.
  EXPECT_EQ(context(cut.job(), buffer.data(), 64, 96, kAtStart, 96), NALVO_BAND_FAILED);
  // Aborting a job that is prepared but unfinished answers MORE, where a finished one answers
  // DONE.
  EXPECT_EQ(NALVODRUV_AbortJPEGIter(PreparedSource(jpeg, {64, 96}).job()), NALVO_BAND_MORE);
  EXPECT_EQ(PreparedSource(makeJpeg(64, 96, "-sample 4x1"), {64, 96}).prepared, NALVO_BAND_FAILED);
}

TEST(BandDecode, DecodesTheEmbeddedThumbnailOnRequest) {
  const Bytes thumbnail = makeNoiseJpeg(32, 24);
  const Bytes main = makeJpeg(128, 96);
  // The header of a JFIF extension segment; the code 0x10 says that a JPEG thumbnail follows.
  Bytes extension = {'J', 'F', 'X', 'X', 0, 0x10};
  extension.insert(extension.end(), thumbnail.begin(), thumbnail.end());
  Bytes unreadable = extension;
  // The precision byte comes after the marker and the length, 2 bytes each. With this thumbnail
  // unusable, the main image must be decoded down to 32 x 24 instead.
  unreadable[findMarker(unreadable, Marker::Sof0) + 4] = 12;  // the precision

  for (const Bytes* segment : {&extension, &unreadable}) {
    const Source source(withSegment(main, Marker::App0, *segment), SourceKind::Path, kRgba,
                        NALVO_OPTION_THUMBNAIL);
    ASSERT_EQ(NALVODRUV_InitJPEGIter(source.job(), nullptr, 32, 24), 1);
    EXPECT_TRUE(bytesMatch(joinBands(source.job(), {32, 24}, kAtStart),
                           wholeImage(segment == &extension ? thumbnail : main, {32, 24})));
  }
}

TEST(MidPoints, AreEvenlySpacedAndKeepTheirLayout) {
  const Bytes jpeg = makeJpeg(512, 640);
  const std::vector<MidPoint> points = recordMidPoints(jpeg, 512, 640, 3);
  ASSERT_EQ(points.size(), 3U);
  for (uint32_t i = 0; i < 3; ++i) {
    // At 16 rows for each iMCU row, the 640 rows make 40 of them. The points fall at 11, 21 and
    // 31, with output rows 174, 334 and 494.
    EXPECT_EQ(points[i].imcuRow, 10 * i + 11);
    EXPECT_EQ(points[i].outputRow, 16 * points[i].imcuRow - 2);
    EXPECT_EQ(points[i].sourceSize, jpeg.size());
  }
  // Asking for more points than a small output can use gives fewer, here 4 of 5, and a progressive
  // file gives none.
  EXPECT_EQ(recordMidPoints(jpeg, 128, 160, 5).size(), 4U);
  EXPECT_TRUE(recordMidPoints(transcodeJpeg(jpeg, "-progressive"), 512, 640, 3).empty());

  const PreparedSource source(jpeg, {512, 640}, points);
  const auto row = [&](int32_t divisor, int32_t index) {
    return NALVODRUV_GetJPEGMidPoint(source.job(), divisor, index);
  };
  // Indexes count from 1, and 0 also answers for the first point. The result is 16 * imcuRow over
  // the divisor: 176 / 1, 336 / 4 = 84 and 496 / -1. A zero divisor or an index out of range gives
  // 0.
  EXPECT_THAT((std::array{row(1, 0), row(4, 2), row(-1, 3), row(0, 1), row(1, 4), row(1, -1)}),
              testing::ElementsAre(176, 84, -496, 0, 0, 0));
}

TEST(MidPoints, ResumeInAnotherJobAtAnyScale) {
  for (const char* switches : {"-sample 2x2", "-sample 2x1 -restart 5B"}) {
    const Bytes jpeg = makeJpeg(160, 400, switches);
    // Recorded at a quarter of the size, yet used below at full, half and eighth scale.
    const std::vector<MidPoint> points = recordMidPoints(jpeg, 40, 100, 3);
    // What lies above the first mid-point is spoilt, so no decoder can get there from the top.
    Bytes spoilt = jpeg;
    // With three components the scan header takes 14 bytes counting its marker, so this overwrites
    // the first coded data.
    std::fill_n(&spoilt[findMarker(jpeg, Marker::Sos) + 14], 300, 0x11);

    for (const JpegRequest& request : {JpegRequest{160, 400}, JpegRequest{20, 50},
                                       JpegRequest{.width = 80,
                                       .height = 200,
                                       .colorType = NALVO_COLOR_NV12,
                                       .source = SourceKind::Path},
                                       JpegRequest{80, 200, NALVO_COLOR_I420}}) {
      const PreparedSource source(spoilt, request, points);
      // Decoder N starts at mid-point N - 1. Decoder 1 is left out because it would read the
      // spoilt top, and starting with the last shows that none relies on an earlier one.
      for (const int32_t index : {4, 2, 3}) {
        SCOPED_TRACE(testing::Message()
                     << switches << ", " << request.width << ", decoder " << index);
        // The ratio of file to output width, 160 / 20 = 8 for the smallest request, turns the
        // mid-point's row into output rows.
        const int32_t sampleSize = 160 / static_cast<int32_t>(request.width);
        const auto row =
            static_cast<uint32_t>(NALVODRUV_GetJPEGMidPoint(source.job(), sampleSize, index - 1));
        expectBandsWithContext(source.job(), wholeImage(jpeg, request), request, index,
                               roundUp(row, 2));
      }
    }
  }
}

// A mid-point holds the countdown to the next restart marker in 16 bits, which a long interval
// fills.
TEST(MidPoints, KeepTheRestartMarkersOfALongInterval) {
  const JpegRequest request = {2048, 1280};
  const Bytes jpeg = makeJpeg(request.width, request.height, "-grayscale -restart 40000B");
  const std::vector<MidPoint> points = recordMidPoints(jpeg, request.width, request.height, 7);
  ASSERT_FALSE(points.empty());
  // A countdown above 32,767 would turn negative in a signed 16-bit value, so this confirms that
  // the file really tests that range. The picture has 256 * 160 = 40,960 blocks, and its marker
  // comes after 40,000.
  ASSERT_GT(static_cast<uint16_t>(points[0].restartsToGo), 32'767);
  Bytes spoilt = jpeg;
  std::fill_n(&spoilt[findMarker(jpeg, Marker::Sos) + 14], 300, 0x11);
  const PreparedSource source(spoilt, request, points);
  const auto row = static_cast<uint32_t>(NALVODRUV_GetJPEGMidPoint(source.job(), 1, 1));
  expectBandsWithContext(source.job(), wholeImage(jpeg, request), request, 2, roundUp(row, 2));
}

TEST(MidPoints, DecodersShareOneRegionMap) {
  const Bytes jpeg = makeJpeg(300, 200);
  const JpegRequest request = {300, 200};
  const std::vector<MidPoint> points = recordMidPoints(jpeg, 300, 200, 2);
  const PreparedSource source(jpeg, request, points);
  const Bytes whole = wholeImage(jpeg, request);
  // 18 rows: a packed band and one context row on either side.
  Bytes band(outputSize(kRgba, 300, kBandRows + 2));
  const auto decodeOne = [&](int32_t index) {
    return NALVODRUV_DecodeJPEGMidpIter4BDX(source.job(), band.data(), 300, 200,
                                            kAtStart | kWithMap, index, kBandRows);
  };
  EXPECT_EQ(decodeOne(2), NALVO_BAND_MORE);
  // Two mid-points divide the image among decoders 1 to 3, so 0 and 4 name none. These failures
  // must leave the others usable, as the next steps show.
  EXPECT_EQ(decodeOne(0), NALVO_BAND_FAILED);
  EXPECT_EQ(decodeOne(4), NALVO_BAND_FAILED);
  expectBandsWithContext(source.job(), whole, request, 3, points[1].imcuRow * 16,
                         kAtStart | kWithMap);
  // The map must cover the whole image although decoder 2 has produced one band and decoder 1
  // none.
  expectRegionMap(source.job(), jpeg, 300, 200);
  // Decoder 2 carries on where it stopped, even after decoder 3 has finished and the map has been
  // used.
  EXPECT_EQ(decodeOne(2), NALVO_BAND_MORE);
  expectBandsWithContext(source.job(), whole, request, 1, 0, kAtStart | kWithMap);
  EXPECT_EQ(NALVODRUV_AbortJPEGIter(source.job()), NALVO_BAND_DONE);
}

TEST(MidPoints, AreNotTrusted) {
  const Bytes jpeg = makeJpeg(64, 160);
  const std::vector<MidPoint> good = recordMidPoints(jpeg, 64, 160, 2);
  // Each entry spoils one field of a good point. The image has 10 iMCU rows and 160 output rows,
  // so 10 and 160 are the first values out of range.
  void (*const corruptions[])(MidPoint&) = {
      [](MidPoint& point) { ++point.sourceSize; },
      [](MidPoint& point) { ++point.imageWidth; },
      [](MidPoint& point) { --point.imageHeight; },
      [](MidPoint& point) { point.sourcePosition = point.sourceSize + 1; },
      [](MidPoint& point) { point.bytesLeft = point.sourcePosition + 1; },
      [](MidPoint& point) { point.bitCount = 33; },
      [](MidPoint& point) { point.bitCount = INT32_MIN; },
      [](MidPoint& point) { point.outputRow = 160; },
      [](MidPoint& point) { point.imcuRow = 10; },
      [](MidPoint& point) { point.inputImcuRow = UINT32_MAX; },
      [](MidPoint& point) { point.controllerImcuRow = 10; },
  };
  for (const auto& corrupt : corruptions) {
    std::vector<MidPoint> points = good;
    // Only the second point is spoilt, so a single bad one has to fail the whole preparation.
    corrupt(points[1]);
    EXPECT_EQ(PreparedSource(jpeg, {64, 160}, points).prepared, NALVO_BAND_FAILED)
        << &corrupt - corruptions;
  }

  // An empty point is not an error: its row reads as 0, and the second point keeps working at 7 *
  // 16 = 112.
  const PreparedSource oneEmpty(jpeg, {64, 160}, std::array{MidPoint{}, good[1]});
  EXPECT_EQ(oneEmpty.prepared, NALVO_BAND_DONE);
  EXPECT_EQ(NALVODRUV_GetJPEGMidPoint(oneEmpty.job(), 1, 1), 0);
  EXPECT_EQ(NALVODRUV_GetJPEGMidPoint(oneEmpty.job(), 1, 2), 112);
}

TEST(BandDecode, FailsCleanlyOnEveryAllocation) {
  for (const char* switches : {"", "-progressive"}) {
    const Bytes jpeg = makeJpeg(48, 64, switches);
    const std::vector<MidPoint> points = recordMidPoints(jpeg, 48, 64, 1);
    // The file, the points, the expected pixels and the band buffer are made outside the lambda,
    // so the failures hit only what the job itself allocates.
    const Bytes expected = wholeImage(jpeg, {48, 64});
    Bytes band(outputSize(kRgba, 48, 64));
    failEachAllocation(
        [&] {
          const DecInfoPtr job(
              NALVODRUV_CreateDecInfo(NALVO_IO_MEMORY, jpeg.data(), jpeg.size(), kRgba, 0));
          if (!job) return 0;
          job->midPoints.count = 1;
          job->midPoints.slots[0] = allocateRecord<MidPoint>().release();
          // The slot is null when its own allocation failed. Progressive files have no points, and
          // their slot stays an empty record.
          if (job->midPoints.slots[0] && !points.empty()) *job->midPoints.slots[0] = points[0];
          if (!prepareFully(job.get(), 48, 64)) return 0;
          return NALVODRUV_DecodeJPEGIter(job.get(), band.data(), 48, 64, kAtStart | kWithMap, 64);
        },
        [&](int result, bool failed) {
          // A run may survive a failed allocation, but then its pixels must be right. Any other
          // result needs an allocation failure to excuse it.
          EXPECT_TRUE(result == NALVO_BAND_DONE ? band == expected : failed);
          // Clears the pixels so that a later run cannot pass on those of an earlier one.
          std::fill(band.begin(), band.end(), 0);
        });
  }
}

}  // namespace
}  // namespace nalvo::test
