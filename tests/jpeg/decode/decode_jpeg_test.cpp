// The single-threaded decode from end to end: sources, scan layouts, repeats, cancels and failures.
#include <gmock/gmock.h>

#include "nalvo/probe.h"
#include "nalvo/transform/resize.h"
#include "support/allocation_failure.h"
#include "support/jpeg_fixtures.h"
#include "support/log_capture.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

// Runs the single-threaded decode on generated files and compares its pixels with a reference,
// with another coding of the same image or with another route to the same result. Requests go
// either through decodeJpeg or, where a test must set up, probe or reuse a job, through decodedBy
// on a Source. Both helpers turn a failed decode into an empty buffer, so a failure shows as a
// mismatch with real pixels. The size 333x251 is a multiple of neither 8 nor 16, which leaves
// partial blocks at the right and bottom edges.
constexpr uint32_t kWidth = 333;
constexpr uint32_t kHeight = 251;
constexpr JpegRequest kWhole = {kWidth, kHeight};
// A scan script for two sequential scans: component 0 alone, then components 1 and 2 interleaved.
constexpr const char* kLumaThenChroma = "0; 1 2;";

Bytes decoded(ByteSpan jpeg, const JpegRequest& request) {
  return decodeJpeg(jpeg, request).value_or(Bytes{});
}

Bytes decodedBy(DecInfo* job, uint32_t width, uint32_t height) {
  // The fill is not zero, so bytes the decode fails to write stand out from black or transparent
  // pixels.
  Bytes pixels(outputSize(job->colorType, width, height), 0xA5);
  return NALVODRUV_DecodeJPEG(job, pixels.data(), width, height) ? pixels : Bytes{};
}

// Returns void because ASSERT_EQ needs that. A failed assertion leaves this function only, and the
// calling test runs on.
void probe(const Source& source) {
  ImageInfo info;
  ASSERT_EQ(NALVODRUV_Parser(source.job(), &info), NALVO_IMAGE_JPEG);
}

TEST(DecodeJpeg, MatchesTheReferenceFromEveryKindOfSource) {
  for (const char* switches : {"-quality 98", "-quality 98 -progressive", "-restart 3B"}) {
    const Bytes jpeg = makeJpeg(kWidth, kHeight, switches);
    const Bytes expected = decoded(jpeg, kWhole);
    EXPECT_TRUE(bytesMatch(expected, referenceRgba(jpeg).pixels, 1)) << switches;
    for (const SourceKind kind : kAllSourceKinds) {
      EXPECT_TRUE(
          bytesMatch(decoded(jpeg, {.width = kWidth, .height = kHeight, .source = kind}), expected))
          << switches << ", kind " << static_cast<int>(kind);
    }
  }
}

TEST(DecodeJpeg, GivesTheSamePixelsForEveryCodingOfTheSameCoefficients) {
  for (const char* sampling : {"-sample 1x1", "-sample 2x1", "-sample 2x2"}) {
    const Bytes original = makeJpeg(kWidth, kHeight, sampling);
    const Bytes expected = decoded(original, kWhole);
    // Progressive AC scans may hold just one component each, so every component gets its own,
    // while the DC scans below can be grouped in different ways.
    const std::string acScans = "0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0;";
    // Transcoding rearranges the entropy-coded data and keeps the quantized coefficients, so a
    // full-size decode of each twin must give the original's pixels.
    const Bytes twins[] = {
        transcodeJpeg(original, "-optimize"),
        transcodeJpeg(original, "-restart 1"),
        transcodeJpeg(original, "-progressive -restart 7B"),
        transcodeWithScans(original, kLumaThenChroma),
        transcodeWithScans(original, kLumaThenChroma, "-restart 5B"),
        transcodeWithScans(original, "0: 0 0 0 0; 1 2: 0 0 0 0;" + acScans),
        transcodeWithScans(original, "0 1: 0 0 0 0; 2: 0 0 0 0;" + acScans),
    };
    // 333 / 8 = 41.6 and 251 / 8 = 31.4, each rounded to the nearest. At this size the twins need
    // only come close to the original, not match it.
    const Bytes eighth = decoded(original, {42, 31});
    for (const Bytes& twin : twins) {
      // The loop binds by reference, so the pointer difference is the twin's index in the array.
      SCOPED_TRACE(testing::Message() << sampling << ", twin " << &twin - twins);
      EXPECT_TRUE(bytesMatch(decoded(twin, kWhole), expected));
      EXPECT_LT(meanDifference(decoded(twin, {42, 31}), eighth), 6);
    }
  }
}

TEST(DecodeJpeg, RefusesSplitScansThatTwoDecodersCannotServe) {
  const Bytes original = makeJpeg(48, 32);
  const Bytes split = transcodeWithScans(original, kLumaThenChroma);
  EXPECT_TRUE(decodeJpeg(split, {.width = 48, .height = 32, .source = SourceKind::Path}));
  // The same bytes decode by path just above, so the kind of source decides here, and below it the
  // region.
  EXPECT_FALSE(decodeJpeg(split, {.width = 48, .height = 32, .source = SourceKind::File}));
  EXPECT_FALSE(decodeJpeg(split, {.width = 48, .height = 32, .source = SourceKind::Stream}));
  EXPECT_FALSE(decodeJpeg(split, {.width = 48, .height = 32, .region = {1, 0, 0, 8, 8}}));
  // These sequential files group the components differently from luma, then both chroma. The limit
  // does not extend to progressive files: one with DC scans "0 1" and "2" decodes in the test of
  // codings.
  EXPECT_FALSE(decodeJpeg(transcodeWithScans(original, "0 1; 2;"), {48, 32}));
  EXPECT_FALSE(decodeJpeg(transcodeWithScans(original, "0; 1; 2;"), {48, 32}));
}

TEST(DecodeJpeg, FindsEveryScanWhereverTheWindowEnds) {
  const Bytes jpeg = makeJpeg(64, 48, "-progressive");
  const Bytes expected = decoded(jpeg, {64, 48});
  // Index 1 is the second scan, which holds one component. Its SOS header takes 10 bytes: marker
  // 2, length 2, count 1, component 2, and 3 for Ss, Se and the approximation bits.
  const size_t headerEnd = findMarker(jpeg, Marker::Sos, 1) + 10;
  for (size_t beyond = 0; beyond <= 4; ++beyond) {
    // The comment segment adds its payload plus 4 bytes of marker and length, which moves the end
    // of that header to kWindowSize + beyond. It ends flush with the window at 0 and has its last
    // 4 bytes in the next window at 4.
    const Bytes padded =
        withSegment(jpeg, Marker::Com, Bytes(kWindowSize + beyond - headerEnd - 4));
    for (const SourceKind kind : {SourceKind::Memory, SourceKind::Path, SourceKind::Stream}) {
      EXPECT_TRUE(
          bytesMatch(decoded(padded, {.width = 64, .height = 48, .source = kind}), expected));
    }
  }
}

TEST(DecodeJpeg, ReadsTheFourthComponentOfAReducedProgressiveImage) {
  const Bytes baseline = makeFourComponentJpeg(96, 64, FourComponents::Ycck);
  const Bytes progressive = transcodeWithScans(
      baseline, "0 1 2 3: 0 0 0 0; 0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0; 3: 1 63 0 0;");
  EXPECT_TRUE(bytesMatch(decoded(progressive, {48, 32}), decoded(baseline, {48, 32}), 3));
}

TEST(DecodeJpeg, LeavesNothingBehindThatSpoilsTheNextDecode) {
  const Bytes original = makeJpeg(kWidth, kHeight);
  for (const Bytes& jpeg : {original, transcodeWithScans(original, kLumaThenChroma),
                            transcodeJpeg(original, "-progressive")}) {
    // The file with split scans decodes only from a path, so all three use one.
    const Source source(jpeg, SourceKind::Path);
    // Two slots are in range, 0 and 1, so slot 2 must still be null after both decodes.
    source.job()->midPoints.count = 2;
    EXPECT_TRUE(bytesMatch(decodedBy(source.job(), 83, 63), decoded(jpeg, {83, 63})));
    // The same job decodes again at another size. All three files carry the same coefficients, so
    // the original serves as the expectation at full size.
    EXPECT_TRUE(bytesMatch(decodedBy(source.job(), kWidth, kHeight), decoded(original, kWhole)));
    EXPECT_EQ(source.job()->midPoints.slots[2], nullptr);
  }
}

TEST(DecodeJpeg, ReducesStronglyThroughAnAreaResize) {
  const Bytes jpeg = makeJpeg(640, 480);
  for (const uint32_t type : {NALVO_COLOR_RGBA8888, NALVO_COLOR_I420, NALVO_COLOR_NV12}) {
    // 640 / 32 = 20 is a stronger reduction than 1/8, so the expected picture is built in two
    // steps: a decode to 80x60, then a resize by 2.5.
    const Bytes eighth = decoded(jpeg, {80, 60, type});
    Bytes expected(outputSize(type, 32, 24));
    // NV12 and NV21 differ only in the order of the two interleaved chroma bytes, so one resize
    // serves both.
    const auto resize = type == NALVO_COLOR_I420   ? nalvo_resize_yuv420
                        : type == NALVO_COLOR_NV12 ? nalvo_resize_nv21
                                                   : nalvo_resize_rgba8888;
    resize(eighth.data(), expected.data(), 80, 60, 32, 24);
    const Source source(jpeg, SourceKind::Memory, type);
    probe(source);
    EXPECT_TRUE(bytesMatch(decodedBy(source.job(), 32, 24), expected)) << type;
  }

  // The resize cannot serve these two, so a probed job must decode as an unprobed one does.
  const Bytes turned = withExifOrientation(makeJpeg(480, 640), 6);
  for (const JpegRequest& request :
       {JpegRequest{32, 24, NALVO_COLOR_RGB565},
        JpegRequest{20, 15, NALVO_COLOR_RGBA8888, NALVO_OPTION_EXIF_ROTATE}}) {
    const Bytes& file = request.options ? turned : jpeg;
    const Source source(file, SourceKind::Memory, request.colorType, request.options);
    probe(source);
    const Bytes pixels = decodedBy(source.job(), request.width, request.height);
    JpegRequest unprobed = request;
    unprobed.background = 0;
    // Both helpers return an empty buffer on failure, so without the first check two failed
    // decodes would count as a match.
    EXPECT_TRUE(!pixels.empty() && bytesMatch(pixels, decoded(file, unprobed)));
  }
}

TEST(DecodeJpeg, AppliesTheExifOrientationOnRequest) {
  // A square picture keeps its size through a quarter turn, so one request fits all the
  // orientations.
  const Bytes jpeg = makeJpeg(48, 48);
  // Orientation 2 is a mirror image, and it is expected to come out unturned and unmirrored.
  const std::pair<uint16_t, uint32_t> cases[] = {{1, 0},
                                                 {2, 0},
                                                 {3, NALVO_OPTION_ROTATE_180},
                                                 {6, NALVO_OPTION_ROTATE_90},
                                                 {8, NALVO_OPTION_ROTATE_270}};
  for (const auto& [orientation, rotation] : cases) {
    const Bytes tagged = withExifOrientation(jpeg, orientation);
    EXPECT_TRUE(
        bytesMatch(decoded(tagged, {48, 48, NALVO_COLOR_RGBA8888, NALVO_OPTION_EXIF_ROTATE}),
                   decoded(jpeg, {48, 48, NALVO_COLOR_RGBA8888, rotation})));
    EXPECT_TRUE(bytesMatch(decoded(tagged, {48, 48}), decoded(jpeg, {48, 48})));
  }
}

TEST(DecodeJpeg, StopsAtACancelButForgetsAnOldOne) {
  for (const char* switches : {"", "-progressive"}) {
    const Source source(makeJpeg(kWidth, kHeight, switches));
    source.job()->checkFn = [](DecInfo* job, uint32_t row) {
      // The callback returns 1 for every row, so only the cancel state changes once row 32 is
      // reached.
      if (row >= 32) cancelJob(*job);
      return 1;
    };
    Bytes pixels(outputSize(NALVO_COLOR_RGBA8888, kWidth, kHeight));
    EXPECT_EQ(NALVODRUV_DecodeJPEG(source.job(), pixels.data(), kWidth, kHeight), 0);
    // The buffer starts as zeros and opaque pixels have alpha 255, so alpha shows which rows were
    // written: the first was, row 64 was not.
    EXPECT_EQ(pixels[3], 255);
    EXPECT_EQ(pixels[64 * kWidth * 4 + 3], 0);

    source.job()->checkFn = NALVODRUV_CheckFn;
    // Nothing here clears the cancel between the calls, so the decode itself has to drop it.
    EXPECT_EQ(NALVODRUV_DecodeJPEG(source.job(), pixels.data(), kWidth, kHeight), 1);
  }
}

// A cancel left by an earlier decode is dropped before the search for the EXIF, which asks about a
// cancel once it has read a window, on every road that searches.
TEST(DecodeJpeg, ForgetsAnOldCancelBeforeItSearchesForTheExif) {
  // Turned a quarter, the picture comes out kWide x kTall.
  constexpr uint32_t kWide = 32, kTall = 48;
  Bytes file = withExifOrientation(makeJpeg(kTall, kWide), 6);
  // A segment's 16-bit length field caps its payload at 65533 bytes, so 120000 bytes of padding
  // take two segments.
  for (int comment = 0; comment < 2; ++comment) {
    file = withSegment(file, Marker::Com, Bytes(60000, 'c'));
  }
  using Road = bool (*)(DecInfo * job, Bytes & pixels);
  // The bands road only prepares the job and leaves the pixels alone, so there the return value
  // and the rotation bits carry the check.
  const std::pair<const char*, Road> roads[] = {
      {"whole",
       [](DecInfo* job, Bytes& pixels) {
         return NALVODRUV_DecodeJPEG(job, pixels.data(), kWide, kTall) == 1;
       }},
      {"parallel",
       [](DecInfo* job, Bytes& pixels) {
         return NALVODRUV_PDecodeJPEG(job, pixels.data(), kWide, kTall, 1) == 1;
       }},
      {"bands",
       [](DecInfo* job, Bytes& /*pixels*/) {
         return NALVODRUV_PrepareJPEGIter(job, kWide, kTall) == NALVO_BAND_DONE;
       }},
  };
  for (const auto& [name, road] : roads) {
    Bytes fresh(outputSize(NALVO_COLOR_RGBA8888, kWide, kTall));
    Bytes afterCancel = fresh;
    const Source first(file, SourceKind::Path, NALVO_COLOR_RGBA8888, NALVO_OPTION_EXIF_ROTATE);
    const Source second(file, SourceKind::Path, NALVO_COLOR_RGBA8888, NALVO_OPTION_EXIF_ROTATE);
    second.job()->cancelState = NALVO_CANCELLED;
    EXPECT_TRUE(road(first.job(), fresh)) << name;
    EXPECT_TRUE(road(second.job(), afterCancel)) << name;
    EXPECT_EQ(fresh, afterCancel) << name;
    // The quarter turn for orientation 6 appears in the options only if the search reached the
    // EXIF despite the old cancel.
    EXPECT_EQ(second.job()->options & NALVO_OPTION_ROTATE_MASK, NALVO_OPTION_ROTATE_90) << name;
  }
}

TEST(DecodeJpeg, ReportsWhatItCannotDeliver) {
  const Bytes jpeg = makeJpeg(48, 32);
  EXPECT_FALSE(decodeJpeg(jpeg, {48, 32, NALVO_COLOR_RGB888}));
  // The picture is 48 wide, so a region starting at column 48 lies wholly outside it.
  EXPECT_FALSE(decodeJpeg(jpeg, {.width = 48, .height = 32, .region = {1, 48, 0, 8, 8}}));

  uint8_t untouched = 7;
  const Source source(jpeg, SourceKind::Memory, NALVO_COLOR_RGB888);
  // A region of height 0 succeeds without writing, even in the color type refused above. The
  // one-byte buffer shows that nothing is stored.
  source.job()->region = {1, 0, 0, 6, 0};
  EXPECT_EQ(NALVODRUV_DecodeJPEG(source.job(), &untouched, 6, 4), 1);
  EXPECT_EQ(untouched, 7);

  Bytes badScan = makeJpeg(48, 32, "-progressive");
  // 64 is one past the last coefficient index, 63.
  badScan[findMarker(badScan, Marker::Sos, 1) + 8] = 64;  // Se
  EXPECT_FALSE(decodeJpeg(badScan, {48, 32}));

  LogCapture log;
  // The data stops right before the first scan, so the header never completes. The expected log
  // fixes the order and exact text of the lines, including the newline that only the second one
  // has.
  EXPECT_FALSE(decodeJpeg(ByteSpan(jpeg).first(findMarker(jpeg, Marker::Sos)), {48, 32}));
  EXPECT_THAT(log.take(), testing::ElementsAre("4 NJPEG: [DRUVJ_ParseNextMarker:20103]",
                                               "4 NJPEG_STAT: [DRUVJ_ParseHeader:19891]\n",
                                               "4 NJPEG: [DRUVJ_PreInitialize:13192]",
                                               "4 NJPEG: [DRUVJ_DecodeImage:5647]",
                                               "4 NJPEG: [DRUVJ_DecodeFrame:5267]"));
}

TEST(DecodeJpeg, FailsCleanlyOnEveryAllocation) {
  const Bytes original = makeJpeg(320, 320);
  const struct {
    Bytes jpeg;
    SourceKind kind;
    uint32_t side;
  } cases[] = {
      {original, SourceKind::Path, 100},
      {original, SourceKind::Memory, 16},
      {transcodeJpeg(original, "-progressive"), SourceKind::Stream, 160},
      {transcodeWithScans(original, kLumaThenChroma), SourceKind::Path, 80},
  };
  for (const auto& c : cases) {
    auto source = std::make_unique<Source>(c.jpeg, c.kind);
    // Probing before every decode lets the 16x16 case, a reduction by 20, take the same route as
    // the expected pixels.
    probe(*source);
    const Bytes expected = decodedBy(source->job(), c.side, c.side);
    Bytes pixels(expected.size());
    // Each attempt needs a new job and zeroed pixels, or state and output left by the previous
    // attempt could make it pass.
    const auto renew = [&] {
      source = std::make_unique<Source>(c.jpeg, c.kind);
      probe(*source);
      std::fill(pixels.begin(), pixels.end(), 0);
    };
    renew();
    const int64_t failures = failEachAllocation(
        [&] { return NALVODRUV_DecodeJPEG(source->job(), pixels.data(), c.side, c.side); },
        [&](int result, bool failed) {
          // A decode may survive a failed allocation, but then its pixels must be complete. It may
          // return 0 only if an allocation did fail.
          EXPECT_TRUE(result ? pixels == expected : failed);
          renew();
        });
    // Guards against a run in which hardly any allocation was made to fail.
    EXPECT_GT(failures, 5);
  }
}

}  // namespace
}  // namespace nalvo::test
