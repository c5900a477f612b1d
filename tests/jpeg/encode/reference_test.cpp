// The encoder against cjpeg, which must write the very same bytes.
#include <gtest/gtest.h>

#include "core/checked.h"
#include "jpeg/encode/entropy/progressive_coder.h"
#include "jpeg/encode/markers/segments.h"
#include "jpeg/encode/pipeline/compress.h"
#include "jpeg/encode/pipeline/passes.h"
#include "jpeg/encode/pipeline/setup.h"
#include "jpeg/encode/state/tracked_memory.h"
#include "support/encode_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/simd_targets.h"

namespace nalvo::test {
namespace {

// Encodes scenes, noise and flat or striped pictures and requires the same bytes from cjpeg, apart
// from the pixel density in its header, which is overwritten first. referenceFor turns a case into
// cjpeg switches, inLayout arranges the same pixels for the encoder, and expectSameAsReference
// repeats the comparison for each SIMD target. The last test calls the encoding stages itself to
// set a restart interval.
struct Case {
  int32_t width, height, quality;
  bool noise = false;
};

constexpr Case kCases[] = {{1, 1, 50},    {17, 33, 1},         {64, 48, 100},      {33, 18, 75},
                           {300, 21, 90}, {70, 50, 100, true}, {576, 40, 30, true}};

enum class Coding { Standard, Optimal, Progressive };

Bytes withOurDensity(Bytes jpeg) {
  constexpr uint8_t kDensity[] = {2, 0, 59, 0, 59};
  // The unit and both densities stand at bytes 13 to 17, behind the start marker and the first
  // fields of the JFIF segment. The header length stays the same.
  std::ranges::copy(kDensity, jpeg.begin() + 13);
  return jpeg;
}

Bytes referenceFor(ByteSpan pixels, uint32_t channels, const Case& c, Coding coding) {
  const int32_t mcus = ceilDiv(c.width, channels == 1 ? 8 : 16);
  // The baseline switch keeps quantisation values within a byte, which matters at quality 1.
  std::string switches = "-baseline -dct int -quality " + std::to_string(c.quality);
  switches += channels == 1 ? " -sample 1x1" : " -sample 2x2";
  if (coding == Coding::Optimal) switches += " -optimize";
  switches += coding == Coding::Progressive
                  ? " -progressive"
                  : " -restart " + std::to_string(mcus % 4 == 0 ? 4 : mcus) + "B";
  return withOurDensity(compressJpeg(pixels, c.width, c.height, channels, switches));
}

Bytes inLayout(const Bytes& pixels, int32_t colorType) {
  if (colorType == NALVO_COLOR_GRAY) return pixels;
  // The filler in the fourth byte must have no influence on the stream.
  Bytes wide(pixels.size() / 3 * 4, 0x5A);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Byte 3, the red of the second pixel, goes to 4 for RGBA and to 6 for BGRA.
    wide[i / 3 * 4 + (colorType == NALVO_COLOR_RGBA8888 ? i % 3 : 2 - i % 3)] = pixels[i];
  }
  return wide;
}

void expectSameAsReference(const Case& c, int32_t colorType, Coding coding) {
  SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " type " << colorType);
  const uint32_t channels = colorType == NALVO_COLOR_GRAY ? 1 : 3;
  const Bytes pixels =
      c.noise ? randomBytes(c.width * c.height * channels) : makeScene(c.width, c.height, channels);
  const Bytes expected = referenceFor(pixels, channels, c, coding);
  RawPicture picture(colorType, c.width, c.height, inLayout(pixels, colorType));
  // Progressive coding is run with this flag set as well, so that flag is not tested alone.
  picture.optimalHuffman = coding != Coding::Standard;
  picture.progressive = coding == Coding::Progressive;
  forEachSimdTarget([&] { EXPECT_TRUE(bytesMatch(encodeJpeg(picture, c.quality), expected)); });
}

class EncoderAgainstReference : public testing::TestWithParam<Coding> {};

TEST_P(EncoderAgainstReference, WritesTheSameBytes) {
  for (const Case& c : kCases) {
    for (const int32_t type : {NALVO_COLOR_RGBA8888, NALVO_COLOR_BGRA8888, NALVO_COLOR_GRAY}) {
      expectSameAsReference(c, type, GetParam());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Codings, EncoderAgainstReference,
                         testing::Values(Coding::Standard, Coding::Optimal, Coding::Progressive));

// A flat picture outruns the longest end-of-band run, and stripes, whose blocks have nothing new to
// say in a refinement scan, fill the buffer of correction bits.
TEST(ProgressiveEncoder, SplitsLongRunsOfEndedBlocks) {
  // This makes 256 x 129 = 33,024 blocks, more than the 32,767 that one run can hold.
  const Case flat = {2048, 1032, 90};
  const Case striped = {512, 128, 50};
  for (const Case& c : {flat, striped}) {
    Bytes pixels(c.width * c.height, 77);
    if (c.width == striped.width) {
      // The width is even, so the changed bytes line up as vertical stripes.
      for (size_t i = 0; i < pixels.size(); i += 2) pixels[i] = 255;
    }
    RawPicture picture(NALVO_COLOR_GRAY, c.width, c.height, pixels);
    picture.progressive = 1;
    EXPECT_TRUE(bytesMatch(encodeJpeg(picture, c.quality),
                           referenceFor(pixels, 1, c, Coding::Progressive)));
  }
}

// No driver asks for these, but a caller of the stages can.
TEST(ProgressiveEncoder, WritesRestartMarkers) {
  using namespace encode;
  const Bytes pixels = makeScene(70, 50, 3);
  RawPicture picture(NALVO_COLOR_RGBA8888, 70, 50, inLayout(pixels, NALVO_COLOR_RGBA8888));
  picture.progressive = 1;
  Bytes jpeg;
  const EncDest dest = EncDest::toStream(appendToBytes, &jpeg);
  const EncOption option = EncOption::withQuality(75);
  const OwnedEncoder encoder(__ruv_jpeg_enc_initiaize(&picture, &dest, &option));
  // Has to be set between the setup and the start of the stream, where the headers are written.
  encoder->restart.interval = 2;
  // The stages depend on this order: the scans are coded from blocks that processAllRows has
  // stored. The chain stops at the first failure.
  ASSERT_TRUE(njpeg_start_pass_phuff(encoder.get(), 1) && writeStreamStart(*encoder) &&
              processAllRows(*encoder) && writeProgressiveScans(*encoder) &&
              __ruv_jpeg_enc_make_end_mark(encoder.get()));
  // No quality is given to cjpeg, so its default of 75 applies, equal to the option above.
  EXPECT_TRUE(bytesMatch(
      jpeg, withOurDensity(compressJpeg(pixels, 70, 50, 3, "-dct int -progressive -restart 2B"))));
}

}  // namespace
}  // namespace nalvo::test
