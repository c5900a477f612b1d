// Whole JPEG decodes, into any color type, size, fit, rotation and mode.
#include "fuzz/support/fuzzer.h"
#include "jpeg/decode/decode_image.h"
#include "nalvo/probe.h"
#include "support/jpeg_kinds.h"

namespace nalvo::fuzz {
namespace {

using test::SourceKind;

// A few bytes can promise a huge picture, which is only slow.
constexpr uint64_t kMostPixels = 1 << 20;

// Any place that looks like a frame header counts, so this holds however the file is parsed.
struct Sides {
  uint32_t width = 1, height = 1;
};

Sides largestFrameOf(const Bytes& file) {
  Sides largest;
  for (size_t i = 0; i + 9 <= file.size(); ++i) {
    if (file[i] != 0xFF || file[i + 1] < 0xC0 || file[i + 1] > 0xC2 || file[i + 2] != 0) continue;
    const Sides sides{loadBe16(&file[i + 7]), loadBe16(&file[i + 5])};
    if (sides.width * sides.height > largest.width * largest.height) largest = sides;
  }
  return largest;
}

}  // namespace

void makeSeeds(Seeds& seeds) {
  for (const auto& [width, height] : {std::pair{32U, 32U}, {75U, 41U}}) {
    for (const test::NamedJpeg& jpeg : test::everyKindOfJpeg(width, height)) seeds.add(jpeg.file);
  }
  const Bytes jpeg = test::makeJpeg(140, 130, "-quality 20");
  seeds.add(test::withExifOrientation(jpeg, 6));
  seeds.add(test::transcodeJpeg(jpeg, "-restart 3B"));
  seeds.add(test::transcodeJpeg(jpeg, "-progressive -restart 1"));
  seeds.add(test::transcodeWithScans(jpeg, "0; 1 2;"));
  seeds.add(test::transcodeWithScans(
      jpeg, "0: 0 0 0 0; 1 2: 0 0 0 0; 0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0;"));
  seeds.addCorpus("jpeg", "", 8192);
  seeds.addCorpus("jpeg-damaged", "", 8192);
}

void runOne(Input& input) {
  const Sides image = largestFrameOf(input.file());
  if (uint64_t{image.width} * image.height > kMostPixels) return;

  const uint32_t colorType = input.oneOf({7, 0, 2, 3, 4, 5, 8, 9, 14, 15, 17, 18, 19});
  const uint32_t options = input.oneOf({0, 0x100, 0x200, 0x300, 0x700}) |
                           input.oneOf({0, 0x4, 0x8, 0xC}) |
                           input.oneOf({0, 0x1000, 0x2000, 0x4000, 0x20000});
  const SourceKind kind =
      input.oneOf({SourceKind::Memory, SourceKind::OwnedMemory, SourceKind::Stream});
  const uint32_t divisor = 1U << input.number(0, 6);
  const auto side = [&](uint32_t ofImage) -> uint32_t {
    const int32_t free = input.number(1, 256);
    return input.flag() ? free : std::clamp((ofImage + divisor / 2) / divisor, 1U, 2048U);
  };
  const uint32_t width = side(image.width);
  const uint32_t height = side(image.height);

  if (input.file().empty()) return;
  const test::Source source(input.file(), kind, colorType, options);
  DecInfo* job = source.job();
  job->sampleSize = input.flag() ? static_cast<int32_t>(divisor) : 0;
  job->mode = input.oneOf({0, 0, 0, 1, 2, 3, 4});
  Bytes pixels(test::outputSize(colorType, width, height));

  // Only a job that knows its image size takes the road of strong reductions.
  ImageInfo info;
  if (job->mode == 0 && input.flag()) NALVODRUV_Parser(job, &info);

  // The usual entry point always decodes in mode 0.
  ScopedReader reader;
  if (job->mode == 0) {
    NALVODRUV_DecodeJPEG(job, pixels.data(), width, height);
  } else if (reader.open(*job->io)) {
    jpeg::DRUVJ_DecodeFrame(job, &reader, pixels.data(), width, height);
  }
}

}  // namespace nalvo::fuzz
