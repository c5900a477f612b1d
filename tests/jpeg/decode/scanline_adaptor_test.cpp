// The two-call adaptor for image frameworks.
#include <gtest/gtest.h>

#include "support/jpeg_fixtures.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

// Drives the adaptor in its required order: the first call sets the output size in the job, the
// caller allocates by it, and the second call fills the buffer. The tests repeat this on one job,
// feed it damaged files, and cancel between the calls.
int decodeInTwoCalls(DecInfo* job, uint32_t sampleSize, Bytes& pixels) {
  if (!NALVODRUV_SkiaInitializeJPEG(job, sampleSize)) return -1;
  // The output sides are read only after the first call succeeds; the fill exposes pixels left
  // unwritten.
  pixels = Bytes(outputSize(job->colorType, job->outputWidth, job->outputHeight), 0xA5);
  return NALVODRUV_SkiaDecodeJPEG(job, pixels.data(), sampleSize);
}

TEST(ScanlineAdaptor, WritesTheSizeThatItReportsAgainAndAgain) {
  const Bytes baseline = makeJpeg(201, 201);
  for (const Bytes& jpeg : {baseline, transcodeJpeg(baseline, "-progressive"),
                            transcodeWithScans(baseline, "0; 1 2;")}) {
    const Source source(jpeg, SourceKind::Path);
    EXPECT_EQ(NALVODRUV_SkiaInitializeJPEG(source.job(), 0), 0);
    EXPECT_EQ(NALVODRUV_SkiaInitializeJPEG(source.job(), 2), 1);
    Bytes pixels;
    // Sides round up: 201 / 4 = 50.25 gives 51, and 201 / 8 = 25.125 gives 26.
    for (const auto& [sampleSize, side] : {std::pair{1U, 201U}, {4, 51}, {8, 26}}) {
      EXPECT_EQ(decodeInTwoCalls(source.job(), sampleSize, pixels), 1);
      EXPECT_TRUE(bytesMatch(pixels, decodeJpeg(jpeg, {side, side}).value())) << sampleSize;
    }
    // The loop's last decode used up its initialize, so another decode without a new one fails.
    EXPECT_EQ(NALVODRUV_SkiaDecodeJPEG(source.job(), pixels.data(), 8), 0);
  }
}

TEST(ScanlineAdaptor, ToleratesLateDamage) {
  const Bytes baseline = makeNoiseJpeg(64, 400);
  const Bytes progressive = transcodeJpeg(baseline, "-progressive");
  const size_t inFirstScan = findMarker(progressive, Marker::Sos) + 100;
  Bytes badScan = progressive;
  // The second scan has one component, which puts Se at byte 8; coefficient indices end at 63, so
  // 200 is out of range.
  badScan[findMarker(badScan, Marker::Sos, 1) + 8] = 200;  // Se
  const struct {
    ByteSpan jpeg;
    uint32_t sampleSize;
    int result;
  } cases[] = {
      {ByteSpan(baseline).first(baseline.size() * 6 / 10), 1, 1},
      {ByteSpan(baseline).first(baseline.size() * 4 / 10), 1, 0},
      {ByteSpan(progressive).first(inFirstScan), 8, 1},
      {ByteSpan(progressive).first(progressive.size() / 2), 1, 0},
      {badScan, 1, 0},
  };
  for (const auto& c : cases) {
    Bytes pixels;
    EXPECT_EQ(decodeInTwoCalls(Source(c.jpeg).job(), c.sampleSize, pixels), c.result) << &c - cases;
  }
}

TEST(ScanlineAdaptor, ReportsACancelBetweenItsCalls) {
  const Source source(makeJpeg(16, 16));
  ASSERT_EQ(NALVODRUV_SkiaInitializeJPEG(source.job(), 1), 1);
  // Comes after the first call, so the second must report it and not drop it as stale.
  cancelJob(*source.job());
  Bytes pixels(outputSize(NALVO_COLOR_RGBA8888, 16, 16));
  EXPECT_EQ(NALVODRUV_SkiaDecodeJPEG(source.job(), pixels.data(), 1), NALVO_CANCELLED);
}

}  // namespace
}  // namespace nalvo::test
