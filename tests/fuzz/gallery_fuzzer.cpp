// The gallery's doors over every format: whole decodes, the region decoder and its clipping.
#include "fuzz/support/fuzzer.h"
#include "nalvo/gallery.h"
#include "nalvo/nalvo.h"
#include "nalvo/region.h"
#include "support/bmp_fixtures.h"
#include "support/dng_builder.h"
#include "support/gif_fixtures.h"
#include "support/jpeg_kinds.h"

namespace nalvo::fuzz {
namespace {

// A few bytes can promise a huge picture, which is only slow.
constexpr uint64_t kMostPixels = 1 << 18;

DecodeRequest requestOf(int32_t sampleSize, int32_t colorType) {
  // The fields not set here stay zero.
  DecodeRequest request{};
  request.sampleSize = sampleSize;
  request.colorType = colorType;
  return request;
}

void decodeWhole(Input& input, uint32_t width, uint32_t height) {
  const Bytes& file = input.file();
  const int32_t sample = input.number(1, 20);
  const int32_t colorType = input.oneOf({7, 0, 1, 2, 3, 4, 5, 6, 8, 9, 13, 14, 15, 17, 18, 19});
  DecodeRequest request = requestOf(sample, colorType);
  // The returned block belongs to the caller. Freeing it directly also covers a null result, which
  // free accepts.
  std::free(decodeByteArray(file.data(), file.size(), &request));

  // The sides round down and can reach 0: a width of 10 at sample 20 leaves an empty buffer.
  Bytes pixels(*imageByteCount(ColorType(colorType), width / sample, height / sample).as());
  uint32_t options[3] = {NALVO_OPTION_EXIF_ROTATE};
  NalvoDecodeBufferOpt(file.data(), pixels.data(), file.size(), colorType, sample, options);
}

void decodeRegions(Input& input, RegionDecoderHandle& decoder) {
  const int32_t sample = input.oneOf({1, 2, 4, 8, 9, 12, 16, 33});
  const int32_t colorType = input.oneOf({NALVO_COLOR_RGBA8888, NALVO_COLOR_RGB565});
  const int32_t x = input.number(-20, 100), y = input.number(-20, 100);
  const int32_t width = input.number(1, 150), height = input.number(1, 150);
  // Each pair holds a start and an end, not a length. An x of -20 with a width of 50 spans -20 to
  // 30, so regions can lie partly or wholly outside the image.
  const uint64_t across = NALVO_PACK_PAIR(x, x + width), down = NALVO_PACK_PAIR(y, y + height);
  DecodeRequest request = requestOf(sample, colorType);
  std::free(decodeRegion(&decoder, across, down, &request));

  // This form writes to the caller's buffer, whose sides round down: a width of 100 at sample 16
  // gives 6.
  Bytes pixels(test::outputSize(colorType, width / sample, height / sample));
  decodeRegion2(&decoder, pixels.data(), width / sample, height / sample, across, down, &request);

  // The cast of the handle to DecInfo below holds only for a JPEG decoder, so the other kinds stop
  // here.
  if (decoder.kind != NALVO_IMAGE_JPEG) return;
  const uint32_t layout = input.oneOf({NALVO_REGION_I420, NALVO_REGION_NV21, NALVO_REGION_NV12});
  // The planes are sized for the whole region, although a sample size is passed along as well.
  Bytes planes(test::outputSize(layout, width, height));
  NxDoDecodeRegionEx(static_cast<DecInfo*>(decoder.handle), planes.data(), x, y, width, height,
                     layout, sample);
}

}  // namespace

void makeSeeds(Seeds& seeds) {
  using namespace test;
  constexpr int kWidth = 75, kHeight = 41;
  for (const NamedJpeg& jpeg : everyKindOfJpeg(kWidth, kHeight)) seeds.add(jpeg.file);
  // Orientation 6 is a quarter turn, so the displayed sides of this seed are swapped.
  seeds.add(withExifOrientation(makeJpeg(kWidth, kHeight, "-restart 3B"), 6));
  seeds.add(encodePng(makeScene(kWidth, kHeight), kWidth, kHeight));
  seeds.add(encodeBmp(makeScene(kWidth, kHeight), kWidth, kHeight));
  seeds.add(makeGif(kWidth, kHeight, {{.width = kWidth, .height = kHeight}}));
  seeds.add(makeWbmp(kWidth, kHeight, randomBytes(kWidth * kHeight)));
  seeds.add(writeDng(bayerDng(40, 30)));
}

void runOne(Input& input) {
  const Bytes& file = input.file();
  uint32_t width = 0, height = 0;
  // The probe supplies the sizes for the limit below and for the buffers of decodeWhole, so
  // nothing is decoded before it succeeds.
  if (file.empty() || !NxParserImageCodec(file.data(), file.size(), &width, &height)) return;
  if (uint64_t{width} * height > kMostPixels) return;
  decodeWhole(input, width, height);

  InstanceInfo info{};
  RegionDecoderHandle* decoder = newInstanceByteArray(file.data(), file.size(), &info);
  if (!decoder) return;
  decodeRegions(input, *decoder);
  // The second round meets the decoder in the state the first one left, whatever region, sample
  // and color type that used.
  decodeRegions(input, *decoder);
  // The decoder must outlive both rounds, so it is released last.
  recycle(decoder);
}

}  // namespace nalvo::fuzz
