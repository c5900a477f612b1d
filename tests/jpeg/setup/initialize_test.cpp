// Decoders that are set up for every kind of request write their rectangle and nothing else.
#include "jpeg/setup/initialize.h"

#include <gmock/gmock.h>

#include <random>

#include "jpeg/decode/decode_image.h"
#include "jpeg/state/jpeg_info.h"
#include "support/allocation_failure.h"
#include "support/jpeg_kinds.h"
#include "support/log_capture.h"

namespace nalvo::jpeg {
namespace {

using namespace test;

struct Request {
  uint32_t colorType;
  uint32_t options;
  DecMode mode;
  Size target;
};

struct Outcome {
  bool decoded;
  // The size of the decoded picture as it lies in the buffer, after any rotation.
  Size output;
  // The size that pixels was allocated for; it differs from the requested target only with the
  // packed fit.
  Size buffer;
  Bytes pixels;
};

// Sets the decoder up twice: once just to learn the output size, and again inside
// DRUVJ_DecodeImage on a buffer filled with background.
Outcome decode(const Bytes& jpeg, const Request& request, uint8_t background) {
  const Source source(jpeg, SourceKind::Memory, request.colorType, request.options);
  DecInfo* job = source.job();
  job->mode = static_cast<int32_t>(request.mode);
  ScopedReader reader;
  EXPECT_TRUE(reader.open(*job->io));

  // A packed fit wants a buffer of the output size, which only the set-up can tell.
  OutputTarget target{.width = request.target.width, .height = request.target.height};
  const JpegInfoPtr sizing(DRUVJ_Initialize(job, &reader, &target));
  // The first set-up has consumed the header, so the reader must go back to the start before the
  // real decode. The null check also guards the read of the rotation below.
  if (!sizing || !reader.seek(0)) throw std::runtime_error("the set-up failed");
  const Size output =
      Size{job->outputWidth, job->outputHeight}.turned(sizing->output.plan.rotation);
  const Size buffer = fitOf(*job) == Fit::Packed ? output : request.target;

  Bytes pixels(outputSize(request.colorType, buffer.width, buffer.height), background);
  target.buffer = pixels.data();
  // The braces evaluate from left to right, so the decode has filled pixels before it is copied
  // into the result. Moving pixels to the front of Outcome would return the bare background.
  return {DRUVJ_DecodeImage(job, &reader, &target) == Status::Ok, output, buffer, pixels};
}

// A byte is written exactly when it is the same over two backgrounds.
void expectOnlyThePictureIsWritten(const Bytes& jpeg, const Request& request) {
  const Outcome first = decode(jpeg, request, 0x00);
  const Outcome second = decode(jpeg, request, 0xFF);
  const Size buffer = first.buffer;
  // An output larger than the buffer is cut, so no more than the smaller of the two can be written
  // on each side.
  const Size picture{std::min(first.output.width, buffer.width),
                     std::min(first.output.height, buffer.height)};
  const auto type = static_cast<ColorType>(request.colorType);
  size_t written = 0;
  // An untouched byte is 0x00 in one run and 0xFF in the other, so it is not counted. The count
  // has to match the picture's size exactly, or be 0 after a refusal.
  for (size_t i = 0; i < first.pixels.size(); ++i) written += first.pixels[i] == second.pixels[i];
  ASSERT_EQ(written,
            first.decoded ? outputSize(request.colorType, picture.width, picture.height) : 0);
  // The other types may be refused for some pictures and modes, but these must decode in every
  // combination.
  ASSERT_TRUE(first.decoded || !(isYuv420(type) || type == ColorType::Rgba8888));
  if (!first.decoded || type == ColorType::Yuyv) return;

  const bool centred = (request.options & NALVO_OPTION_FIT_MASK) != NALVO_OPTION_FIT_TOP_LEFT;
  const auto cropOf = [&](const Bytes& pixels) {
    // The pixel size is raised to at least one byte, so that for planar types the crop checks the
    // rectangle in the first plane.
    return cropPixels(pixels, buffer.width, std::max(packedPixelSize(type), 1U),
                      centred ? (buffer.width - picture.width) / 2 : 0,
                      centred ? (buffer.height - picture.height) / 2 : 0, picture.width,
                      picture.height);
  };
  // The count alone would accept the right number of bytes in the wrong place. Equal crops show
  // that the written bytes are those of the expected rectangle.
  ASSERT_EQ(cropOf(first.pixels), cropOf(second.pixels));
}

TEST(Initialize, EveryTargetFitRotationTypeAndModeFillsItsRectangleOnly) {
  std::mt19937 random;
  // A value that is listed twice is drawn twice as often, which is how the lists below favour some
  // cases.
  const auto oneOf = [&](std::initializer_list<uint32_t> values) {
    return values.begin()[random() % values.size()];
  };
  for (const Size image : {Size{1, 1}, {3, 70}, {131, 5}, {64, 48}, {150, 139}}) {
    for (const NamedJpeg& jpeg : everyKindOfJpeg(image.width, image.height)) {
      for (int i = 0; i < 60; ++i) {
        const uint32_t divisor = oneOf({1, 1, 2, 4, 8, 16, 32, 64});
        // Half of the sides are the image's own, divided and rounded up; the rest are random. For
        // divisor 64 the random ones run from 1 to 3, as 200 / 64 is 3, so the modulus never
        // becomes 0.
        const auto side = [&](uint32_t ofImage) {
          return random() % 2 == 0 ? ceilDiv(ofImage, divisor)
                                   : 1 + static_cast<uint32_t>(random() % (200 / divisor));
        };
        const Request request{oneOf({0, 2, 3, 4, 5, 7, 7, 8, 9, 14, 15, 17, 18, 19}),
                              oneOf({0, 0x100, 0x200, 0x300, 0x700}) | oneOf({0, 0x4, 0x8, 0xC}),
                              static_cast<DecMode>(oneOf({0, 0, 0, 1, 2, 3, 4, 6})),
                              {side(image.width), side(image.height)}};
        SCOPED_TRACE(testing::Message()
                     << jpeg.name << ' ' << image.width << 'x' << image.height << " to type "
                     << request.colorType << ", options " << request.options << ", mode "
                     << static_cast<int>(request.mode) << ", " << request.target.width << 'x'
                     << request.target.height);
        // A fatal failure inside the helper only leaves the helper. This wrapper ends the whole
        // test at the first bad combination.
        ASSERT_NO_FATAL_FAILURE(expectOnlyThePictureIsWritten(jpeg.file, request));
      }
    }
  }
}

TEST(Initialize, TheSnapshotIntervalFollowsTheRestartInterval) {
  const Bytes jpeg = makeJpeg(320, 16);
  for (const auto& [restart, interval] :
       {std::pair{0, 16U}, {20, 16U}, {10, 10U}, {24, 8U}, {30, 2U}}) {
    // The same picture is transcoded with another restart interval; the B makes the number count
    // MCUs and not rows.
    const Source source(transcodeJpeg(jpeg, "-restart " + std::to_string(restart) + "B"));
    ScopedReader reader;
    OutputTarget target;
    ASSERT_TRUE(reader.open(*source.io()));
    const JpegInfoPtr decoder(DRUVJ_Initialize(source.job(), &reader, &target));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->snapshots.interval, interval);
    // The target was handed over without a size or a buffer, and the set-up has written the
    // picture's size into it.
    EXPECT_EQ((Size{target.imageWidth, target.imageHeight}), (Size{320, 16}));
  }
}

TEST(Initialize, RefusesWhatItCannotUpsampleOrSize) {
  // Counted from the 0xFF of the marker. Two bytes of marker, two of length and one of precision
  // put the height at 5. Width, component count and the three bytes of the first component follow,
  // so the sampling of the second is at 14.
  constexpr size_t kHeightOffset = 5, kCbSamplingOffset = 14;
  const Bytes valid = makeJpeg(48, 16, "-sample 3x1");
  const size_t frame = findMarker(valid, Marker::Sof0);
  const std::tuple<size_t, uint8_t, const char*> cases[] = {
      {kHeightOffset + 1, 0, "[DRUVJ_PostInitialize:13861]"},
      {kCbSamplingOffset, 0x21, "[DRUVJ_StartDecompression:15887]"}};
  for (const auto& [offset, value, line] : cases) {
    Bytes jpeg = valid;
    jpeg[frame + offset] = value;
    LogCapture log;
    EXPECT_FALSE(decodeJpeg(jpeg, {48, 16}));
    EXPECT_THAT(log.take(), testing::Contains(testing::HasSubstr(line)));
  }
}

TEST(Initialize, AFailedAllocationFailsTheDecodeCleanly) {
  const JpegRequest request{120, 100, NALVO_COLOR_RGBA8888,
                            NALVO_OPTION_FIT_STRETCH | NALVO_OPTION_ROTATE_90};
  for (const NamedJpeg& jpeg : makeJpegs(70, 40, {"-sample 2x2", "-progressive"})) {
    const Bytes expected = mustDecode(jpeg.file, request);
    const Source source(jpeg.file, SourceKind::Memory, request.colorType, request.options);
    Bytes pixels(expected.size());
    // The first callback is the decode under test, run again for each allocation that is made to
    // fail; the second judges its result.
    failEachAllocation(
        [&] {
          return NALVODRUV_DecodeJPEG(source.job(), pixels.data(), request.width, request.height);
        },
        [&](int result, bool failed) {
          // Success is accepted only with the right pixels, and a failed decode only if an
          // allocation did fail.
          EXPECT_TRUE(result == 1 ? pixels == expected : failed);
          // Clears the buffer so that the next run cannot pass on pixels left over from this one.
          std::ranges::fill(pixels, 0);
        });
  }
}

}  // namespace
}  // namespace nalvo::jpeg
