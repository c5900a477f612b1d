// The parallel strategies: each one is really taken, and gives the pixels of a single decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "jpeg/decode/child_job.h"
#include "nalvo/probe.h"
#include "support/allocation_failure.h"
#include "support/jpeg_fixtures.h"
#include "support/log_capture.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

using ParallelEntry = decltype(&NALVODRUV_PDecodeJPEG);

// Counts are read from the job after the decode, so they're filled in for a failed decode too.
// They tell which strategy ran, which the pixels alone can't show.
struct Outcome {
  Bytes pixels;  // empty after a failure
  uint32_t children = 0;
  uint64_t mergedMcus = 0;
};

// Runs one parallel entry on a job of its own and then checks that the job is left as it was
// before, whether the decode succeeded or failed.
Outcome decodeInParallel(ByteSpan jpeg, const JpegRequest& request,
                         ParallelEntry entry = NALVODRUV_PDecodeJPEG) {
  const Source source(jpeg, request.source, request.colorType, request.options);
  DecInfo& job = *source.job();
  ImageInfo info;
  // The restart entry takes its geometry from a header that has been read, so the header is parsed
  // here before whichever entry is called.
  NALVODRUV_Parser(&job, &info);
  job.region = request.region;
  const bool part = job.region.enabled;
  // The buffer covers just the region when one is enabled, while the entry is still given the
  // width and height of the whole reduced picture.
  Bytes pixels(outputSize(request.colorType, part ? job.region.width : request.width,
                          part ? job.region.height : request.height),
               0x5A);
  if (!entry(&job, pixels.data(), request.width, request.height, request.sampleSize)) {
    pixels.clear();
  }

  // No child may outlive the call, and the fields that a strategy sets for its own use must be
  // clear again. A flag left behind would change the next decode of the same job.
  EXPECT_EQ(job.family.childCount, 0U);
  EXPECT_EQ(job.region.enabled, request.region.enabled);
  EXPECT_FALSE(job.parallel.active || job.parallel.placeBand || job.parallel.largeSource ||
               job.midPoints.processing || job.sampleSize);
  return {pixels, job.family.childrenMade, job.parallel.mergedMcus};
}

// The two buffers start out different, so equal results also show that every pixel was written.
Outcome expectSameAsOneThread(ByteSpan jpeg, const JpegRequest& request,
                              ParallelEntry entry = NALVODRUV_PDecodeJPEG) {
  const Outcome outcome = decodeInParallel(jpeg, request, entry);
  // The single decoder has to succeed here, since value() throws on an empty optional. A failed
  // parallel decode leaves no pixels and so shows up as a mismatch. Tests of damage that stops a
  // decode call decodeInParallel directly instead.
  EXPECT_TRUE(bytesMatch(outcome.pixels, decodeJpeg(jpeg, request).value()));
  return outcome;
}

// Rounds the target size to the nearest pixel: 515 by 701 at 1/4 gives 517 / 4 = 129 by 703 / 4 =
// 175. At 1/1 the added half is 0, so the size stays as it is.
JpegRequest reduced(uint32_t width, uint32_t height, uint32_t sampleSize,
                    uint32_t colorType = NALVO_COLOR_RGBA8888) {
  return {(width + sampleSize / 2) / sampleSize, (height + sampleSize / 2) / sampleSize, colorType,
          0, static_cast<int32_t>(sampleSize)};
}

TEST(ParallelDecode, EveryStrategyEqualsOneThread) {
  // Neither side is a multiple of 8 (515 = 64 * 8 + 3, 701 = 87 * 8 + 5), so the last column and
  // the last row of blocks are partly outside the picture.
  constexpr uint32_t kWidth = 515, kHeight = 701;
  for (const char* sampling : {"-sample 1x1", "-sample 2x2", "-sample 1x3"}) {
    const Bytes plain = makeJpeg(kWidth, kHeight, sampling);
    // One interval for each MCU row, or one for every 7 MCUs. At 2x2 a row has 33 MCUs, so
    // intervals of 7 run across the ends of rows.
    for (const char* restarts : {"", "-restart 1", "-restart 7B"}) {
      const Bytes jpeg = transcodeJpeg(plain, restarts);
      for (const uint32_t type : {NALVO_COLOR_RGBA8888, NALVO_COLOR_I420, NALVO_COLOR_NV12}) {
        SCOPED_TRACE(testing::Message() << sampling << " " << restarts << ", type " << type);
        JpegRequest request = reduced(kWidth, kHeight, 1, type);
        request.source = type == NALVO_COLOR_I420 ? SourceKind::Path : SourceKind::Memory;
        EXPECT_GE(expectSameAsOneThread(jpeg, request).children, 3U);
        if (*restarts) {
          EXPECT_GE(expectSameAsOneThread(jpeg, request, NALVODRUV_PDecodeJPEG_RST).children, 3U);
        } else {
          // The specific entries are called directly as well, so both are covered whatever the
          // general entry picks. Without restart markers the picture is split between exactly two
          // children.
          EXPECT_EQ(expectSameAsOneThread(jpeg, request, NALVODRUV_PDecodeJPEG_No_RST).children,
                    2U);
        }
      }
    }
  }
}

// Bands that begin inside a restart interval, or inside an iMCU row at reduced scales, and a single
// component of two block rows an MCU row.
TEST(ParallelDecode, RestartBandsEqualOneThreadInEveryLayout) {
  constexpr uint32_t kWidth = 515, kHeight = 701;
  // The interval lengths don't divide the rows. At 4x1 an MCU is 32 pixels wide, which makes 17
  // MCUs a row; with intervals of 3, the second row starts two MCUs into the sixth interval.
  for (const char* switches :
       {"-grayscale -sample 2x2 -restart 7B", "-grayscale -sample 1x2 -restart 5B",
        "-sample 4x1 -restart 3B", "-sample 2x2,1x2,1x2 -restart 7B"}) {
    const Bytes jpeg = makeJpeg(kWidth, kHeight, switches);
    for (const uint32_t sampleSize : {1, 2, 4, 8}) {
      SCOPED_TRACE(testing::Message() << switches << " at 1/" << sampleSize);
      const JpegRequest request = reduced(kWidth, kHeight, sampleSize);
      const uint32_t children =
          expectSameAsOneThread(jpeg, request, NALVODRUV_PDecodeJPEG_RST).children;
      // At 1/8 the entry may decode without children, and then only the pixels count. At the other
      // scales at least one child has to be made.
      EXPECT_TRUE(sampleSize == 8 || children > 0);
      expectSameAsOneThread(jpeg, request);
    }
  }
}

// A band written into the whole target passes over whole restart intervals by their markers. Tops
// that fall inside an interval and inside an iMCU row must still find their rows, also behind a
// lost restart marker or another marker in its place, after which a single decoder goes on in grey.
TEST(ParallelDecode, APlacedBandAtAnyTopEqualsItsRowsOfTheWholeImage) {
  constexpr uint32_t kWidth = 515, kHeight = 701;
  std::vector<std::pair<std::string, Bytes>> files;
  for (const char* switches : {"-sample 2x2 -restart 7B", "-grayscale -sample 2x2 -restart 5B",
                               "-sample 1x1 -restart 10B", "-sample 4x1 -restart 3B"}) {
    files.emplace_back(switches, makeJpeg(kWidth, kHeight, switches));
  }
  // Restart markers count from 0 to 7 and start again, so marker 40 is the sixth Rst0. It follows
  // 41 intervals of 7, or 287 MCUs, and at 33 MCUs a row lies in MCU row 8, pixel rows 128 to 143.
  // That is inside the band from row 37 and above the one from row 160.
  for (const size_t index : {0, 40}) {
    Bytes lost = files[0].second, replaced = lost;
    // An offset to the second byte of the marker, found before either copy changes. The replaced
    // file gets another value in that byte; the lost one drops both bytes, which moves all later
    // data up by two.
    const auto marker = static_cast<ptrdiff_t>(findMarker(lost, Marker::Rst0, index / 8) + 1);
    replaced[marker] = 0xF7;
    lost.erase(lost.begin() + marker - 1, lost.begin() + marker + 1);
    files.emplace_back("lost marker " + std::to_string(index), lost);
    files.emplace_back("replaced marker " + std::to_string(index), replaced);
  }
  for (const auto& [name, jpeg] : files) {
    const Bytes whole = decodeJpeg(jpeg, {kWidth, kHeight}).value();
    const Source parent(jpeg);
    // Row 37 is the sixth line of a 16-line MCU row, while 160 starts one. From 690 only 11 rows
    // are left, so that band is cut short.
    for (const uint32_t top : {37, 160, 333, 690}) {
      SCOPED_TRACE(testing::Message() << name << " from row " << top);
      const uint32_t rows = std::min(100U, kHeight - top);
      const DecInfoPtr band(jpeg::DRUVJ_CreateTemporaryDecInfo(
          parent.job(), NALVO_PACK_PAIR(0, top), NALVO_PACK_PAIR(kWidth, rows), 1));
      ASSERT_TRUE(band);
      // With placeBand set, the output has the size of the whole picture and the band goes to its
      // own rows in it. That is why the buffer is as large as the whole decode and both crops
      // below start at the same top.
      band->outputWidth = kWidth;
      band->outputHeight = kHeight;
      band->parallel.placeBand = 1;
      Bytes pixels(whole.size(), 0x5A);
      ASSERT_EQ(NALVODRUV_DecodeJPEG(band.get(), pixels.data(), kWidth, kHeight), 1);
      EXPECT_TRUE(bytesMatch(cropPixels(pixels, kWidth, 4, 0, top, kWidth, rows),
                             cropPixels(whole, kWidth, 4, 0, top, kWidth, rows)));
    }
  }
}

TEST(ParallelDecode, TakesTheStrategyThatTheRequestCallsFor) {
  constexpr uint32_t kWidth = 576, kHeight = 1401;
  const Bytes plain = makeJpeg(kWidth, kHeight);
  const Bytes restarts = transcodeJpeg(plain, "-restart 1");
  const Bytes gray = transcodeJpeg(plain, "-grayscale");
  const Bytes turned = withExifOrientation(plain, 3);
  const Bytes upright = withExifOrientation(plain, 1);
  const Bytes split = transcodeWithScans(plain, "0; 1 2;");
  const Bytes progressive = transcodeJpeg(plain, "-progressive");
  // Takes the request by value and changes one field of the copy, so that each row of the table
  // can state its exception in one expression.
  const auto with = [](JpegRequest request, auto JpegRequest::*field, auto value) {
    request.*field = value;
    return request;
  };
  const auto at = [](uint32_t sampleSize, uint32_t type = NALVO_COLOR_RGBA8888) {
    return reduced(kWidth, kHeight, sampleSize, type);
  };
  const DecRegion region = {1, 33, 101, 200, 1000};
  // The child count is the evidence here, as the pixels are equal whichever strategy runs; 0 means
  // that the job was not split. Where sampleSize is overridden, the target keeps the size that
  // at() gave it: "wrong sample size" asks for 1/2 by size but says 8, and still gets 5 children.
  const struct {
    const char* what;
    const Bytes& jpeg;
    JpegRequest request;
    uint32_t children;
  } cases[] = {
      {"mid-point bands", plain, at(1), 10},
      {"at 1/2", plain, at(2, NALVO_COLOR_NV21), 5},
      {"wrong sample size", plain, with(at(2), &JpegRequest::sampleSize, 8), 5},
      {"too few bands", plain, at(4), 2},
      {"thin bands", restarts, at(4, NALVO_COLOR_I420), 43},
      {"at 1/8", restarts, at(8, NALVO_COLOR_I420), 87},
      {"at 1/16", restarts, with(at(16), &JpegRequest::sampleSize, 8), 43},
      {"at 1/32", restarts, with(at(32), &JpegRequest::sampleSize, 8), 21},
      {"gray", gray, at(1), 2},
      {"region", plain, with(at(1), &JpegRequest::region, region), 2},
      {"region, restarts", restarts, with(at(1), &JpegRequest::region, region), 4},
      {"upright", upright, with(at(1), &JpegRequest::options, NALVO_OPTION_EXIF_ROTATE), 10},
      {"turned", turned, with(at(1), &JpegRequest::options, NALVO_OPTION_EXIF_ROTATE), 0},
      {"planar region", plain, with(at(1, NALVO_COLOR_NV12), &JpegRequest::region, region), 0},
      {"RGB565", plain, at(1, NALVO_COLOR_RGB565), 0},
      {"FILE", plain, with(at(1), &JpegRequest::source, SourceKind::File), 0},
      {"stream", plain, with(at(1), &JpegRequest::source, SourceKind::Stream), 0},
      {"progressive", progressive, at(1), 0},
      {"split scans", split, at(1), 1},  // the second decoder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(expectSameAsOneThread(c.jpeg, c.request).children, c.children);
  }
}

// Noise, so that few pixels make a source of several megabytes.
const Bytes& largeSource() {
  // Encoded once, on the first call, and shared by the tests that follow. Those that damage or
  // relabel it work on a copy.
  static const Bytes jpeg = makeNoiseJpeg(560, 3024, "-quality 100");
  return jpeg;
}

TEST(ParallelDecode, LargeSourcesAreLedByScanners) {
  ASSERT_GT(largeSource().size(), 1536U * 1024);
  // Announcing fewer rows than there are gives other heights of the same data.
  for (const auto& [height, sampleSize] : {std::pair{3000U, 2U}, {3010, 4}, {3012, 4}}) {
    SCOPED_TRACE(height);
    Bytes jpeg = largeSource();
    // The height follows the marker (2 bytes), the segment length (2) and the sample precision
    // (1), hence offset 5. Heights 3010 and 3012 both give 753 rows at 1/4, the first by rounding
    // 752.5 up. The scan data stays complete, so there is more of it than the header announces.
    storeBe16(&jpeg[findMarker(jpeg, Marker::Sof0) + 5], height);
    const Outcome outcome =
        expectSameAsOneThread(jpeg, reduced(560, height, sampleSize, NALVO_COLOR_I420));
    EXPECT_GT(outcome.children, 94U);
    EXPECT_GT(outcome.mergedMcus, 3000U);
  }
}

TEST(ScanAndMerge, EqualsAPlainDecodeWhereverTheChunksFall) {
  // 560 / 16 by 3024 / 16 MCUs, 6615 in all. At least two thirds, more than 4410, must come from
  // the scanners' records; otherwise equal pixels could simply be the work of the decoder that
  // follows them.
  constexpr uint32_t kMcus = 35 * 189;
  Bytes longHeader = largeSource();
  // Puts 1.3 million bytes of segments in front of the image data. Each payload stays below the
  // 65,533 bytes that a segment's 16-bit length field allows.
  for (int i = 0; i < 20; ++i) longHeader = withSegment(longHeader, Marker::App15, Bytes(65'000));
  ASSERT_GT(largeSource().size(), 12U * 229'376) << "the ten slots have to be used again";

  JpegRequest fromPath = reduced(560, 3024, 8);
  fromPath.source = SourceKind::Path;
  JpegRequest region = reduced(560, 3024, 8);
  region.region = {1, 10, 300, 50, 70};
  // The target is 35 by 189, one pixel for each MCU, while the sample size stays 8. The decoder's
  // 1/8 output therefore has to be reduced once more.
  JpegRequest sixteenth = reduced(560, 3024, 16);
  sixteenth.sampleSize = 8;
  for (const JpegRequest& request : {reduced(560, 3024, 8), fromPath, sixteenth, region}) {
    const Outcome outcome = expectSameAsOneThread(largeSource(), request);
    EXPECT_EQ(outcome.children, 10U);
    EXPECT_GT(outcome.mergedMcus, kMcus * 2 / 3);
  }
  EXPECT_GT(expectSameAsOneThread(longHeader, fromPath).mergedMcus, kMcus * 2 / 3);
  EXPECT_EQ(expectSameAsOneThread(makeJpeg(512, 512), reduced(512, 512, 8)).children, 0U);
}

// Files that other programs wrote, whole or damaged, at every scale that the strategies serve.
TEST(ParallelDecode, AgreesWithOneThreadOnTheCorpus) {
  SKIP_WITHOUT_CORPUS();
  const LogCapture quiet;
  std::vector<std::pair<std::string, Bytes>> files;
  for (const char* folder : {"jpeg", "jpeg-damaged", "large"}) {
    for (const std::string& path : corpusFiles(folder)) files.emplace_back(path, readFile(path));
  }
  const std::string photo = corpusPath("large/photo-12mp.jpg");
  // Makes sure that one large photograph has a restart marker after each MCU row, whatever the
  // corpus itself contains.
  files.emplace_back(photo + ", restarts", transcodeJpeg(readFile(photo), "-restart 1"));
  for (const auto& [name, jpeg] : files) {
    ImageInfo info = {};
    if (!NALVODRUV_Parser(Source(jpeg).job(), &info) || info.width == 0) continue;
    for (const uint32_t sampleSize : {1, 2, 4, 8}) {
      for (const uint32_t type : {NALVO_COLOR_RGBA8888, NALVO_COLOR_I420}) {
        SCOPED_TRACE(testing::Message() << name << " at 1/" << sampleSize << ", type " << type);
        const JpegRequest request = reduced(info.width, info.height, sampleSize, type);
        const std::optional<Bytes> expected = decodeJpeg(jpeg, request);
        const Outcome outcome = decodeInParallel(jpeg, request);
        // Damaged files may fail, but then both ways must fail: a parallel decode that succeeds
        // where one thread gives up is an error as well.
        EXPECT_TRUE(expected ? bytesMatch(outcome.pixels, *expected) : outcome.pixels.empty());
      }
    }
  }
}

// Damage adds DC terms up beyond what samples allow. A plain 1/8 decode refuses such an MCU: the
// decode fails, or near the bottom the MCU is left gray. The decoder that follows the scanners
// must do the same, both where it decodes the data itself and where it replays their records.
TEST(ScanAndMerge, RefusesImpossibleDcTermsAsAPlainDecodeDoes) {
  const JpegRequest request = reduced(560, 3024, 8);
  Bytes garbage = randomBytes(8192, 7);
  // In entropy-coded data 0xFF introduces a marker. Without that byte the garbage is read as codes
  // and coefficients, so the damage reaches the DC terms and does not end the scan early.
  std::replace(garbage.begin(), garbage.end(), uint8_t{0xFF}, uint8_t{0x7F});
  struct Damage {
    uint32_t perMille;  // of the file, where it starts
    size_t bytes;
    bool decodes;
  };
  for (const Damage& damage : {Damage{500, 8192, false}, {920, 8192, false}, {990, 64, true}}) {
    SCOPED_TRACE(damage.perMille);
    Bytes jpeg = largeSource();
    std::copy_n(garbage.begin(), damage.bytes, jpeg.begin() + jpeg.size() * damage.perMille / 1000);
    const std::optional<Bytes> single = decodeJpeg(jpeg, request);
    // Confirms first that the damage has the intended effect on one decoder. Otherwise the
    // comparison below could pass without testing a refusal.
    ASSERT_EQ(single.has_value(), damage.decodes);
    const Outcome merged = decodeInParallel(jpeg, request);
    EXPECT_TRUE(bytesMatch(merged.pixels, single.value_or(Bytes{})));
    EXPECT_GT(merged.mergedMcus, 1000U);
  }
}

TEST(ParallelDecode, FailsWhenAnyPartDoes) {
  const Bytes plain = makeJpeg(512, 800);
  const Bytes restarts = transcodeJpeg(plain, "-restart 1");
  // A view of the first 70 percent, not a copy. Every strategy then has a part whose data is
  // missing, and one failing part has to fail the whole decode.
  const auto cut = [](const Bytes& jpeg) { return ByteSpan(jpeg).first(jpeg.size() * 7 / 10); };
  const JpegRequest whole = reduced(512, 800, 1);
  EXPECT_TRUE(decodeInParallel(cut(plain), whole).pixels.empty());
  EXPECT_TRUE(decodeInParallel(cut(restarts), whole).pixels.empty());
  EXPECT_TRUE(decodeInParallel(cut(restarts), whole, NALVODRUV_PDecodeJPEG_RST).pixels.empty());
  EXPECT_TRUE(decodeInParallel(cut(plain), whole, NALVODRUV_PDecodeJPEG_No_RST).pixels.empty());
  EXPECT_TRUE(decodeInParallel(cut(largeSource()), reduced(560, 3024, 4)).pixels.empty());
  EXPECT_TRUE(decodeInParallel(cut(largeSource()), reduced(560, 3024, 8)).pixels.empty());

  // Only a band reads this interval: the leading pass goes from marker to marker. At 1/8 the DC
  // values that it adds up to are out of range.
  Bytes damaged = restarts;
  const size_t start = findMarker(damaged, Marker::Rst0, 3) + 2;
  // The 0xFF is followed by 0x00, which marks it as data and not as the start of a marker. The
  // loop repeats the pattern four times, starting at the first byte after the restart marker.
  const Bytes largestDifference = {0xFF, 0x00, 0x7F, 0xFA};
  for (size_t i = 0; i < 16; ++i) damaged[start + i] = largestDifference[i % 4];
  EXPECT_FALSE(decodeJpeg(damaged, reduced(512, 800, 8)));
  EXPECT_TRUE(decodeInParallel(damaged, reduced(512, 800, 8)).pixels.empty());

  // One decoder goes on in grey after another marker in place of a restart marker.
  Bytes wrongMarker = restarts;
  wrongMarker[findMarker(wrongMarker, Marker::Rst0) + 1] = 0xF7;
  EXPECT_GT(expectSameAsOneThread(wrongMarker, whole).children, 0U);
}

TEST(ParallelDecode, EndsOnACancelFromAnotherThreadAndDecodesAgain) {
  for (const uint32_t sampleSize : {1, 4, 8}) {
    const Source source(largeSource());
    // The temporary jthread joins at the end of its statement, so the cancel is complete before
    // the callback returns 1. The decode goes on from here and has to notice the cancel by itself.
    source.job()->checkFn = [](DecInfo* job, uint32_t) {
      std::jthread([job] { cancelJob(*job); });
      return 1;
    };
    const JpegRequest request = reduced(560, 3024, sampleSize);
    Bytes pixels(outputSize(request.colorType, request.width, request.height));
    const auto decode = [&] {
      return NALVODRUV_PDecodeJPEG(source.job(), pixels.data(), request.width, request.height,
                                   request.sampleSize);
    };
    EXPECT_EQ(decode(), 0) << sampleSize;
    // The same job is used again with the usual callback: a cancel must end only the decode that
    // it interrupted.
    source.job()->checkFn = NALVODRUV_CheckFn;
    EXPECT_EQ(decode(), 1);
    EXPECT_TRUE(bytesMatch(pixels, decodeJpeg(largeSource(), request).value()));
  }
}

TEST(ParallelDecode, FailsCleanlyOnEveryAllocation) {
  const Bytes scene = makeJpeg(512, 656, "-quality 20");
  const Bytes restarts = transcodeJpeg(scene, "-restart 1");
  const Bytes noise = makeNoiseJpeg(512, 512, "-quality 100 -sample 1x1");
  const struct {
    const Bytes& jpeg;
    JpegRequest request;
    ParallelEntry entry;
  } cases[] = {{scene, reduced(512, 656, 1), NALVODRUV_PDecodeJPEG},
               {scene, reduced(512, 656, 4), NALVODRUV_PDecodeJPEG_No_RST},
               {restarts, reduced(512, 656, 1), NALVODRUV_PDecodeJPEG_RST},
               {noise, reduced(512, 512, 8), NALVODRUV_PDecodeJPEG}};
  for (const auto& [jpeg, request, entry] : cases) {
    const Bytes expected = decodeJpeg(jpeg, request).value();
    Bytes pixels(expected.size());
    // One job serves all attempts of a case, so a failed attempt must also leave it fit for the
    // next one.
    const Source source(jpeg);
    // The restart bands take their geometry from a header that has been read.
    ImageInfo info;
    if (entry == NALVODRUV_PDecodeJPEG_RST) {
      ASSERT_TRUE(NALVODRUV_Parser(source.job(), &info));
    }
    // The lambda names request and entry again in its capture list because capturing structured
    // bindings directly is allowed only from C++20 on.
    failEachAllocation(
        [&, &request = request, entry = entry] {
          return entry(source.job(), pixels.data(), request.width, request.height,
                       request.sampleSize);
        },
        [&](int result, bool failed) {
          // Failure is accepted only when an allocation was refused, and success only with the
          // exact pixels. Clearing the buffer keeps the pixels of one attempt from passing for
          // those of the next.
          EXPECT_TRUE(result ? pixels == expected : failed);
          std::fill(pixels.begin(), pixels.end(), 0);
        });
    EXPECT_GT(source.job()->family.childrenMade, 0U);
  }
}

}  // namespace
}  // namespace nalvo::test
