// The encoder over sizes, layouts, strides and codings. Every road must give the same stream, and
// another decoder must read it without a warning.
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "core/checked.h"
#include "support/encode_fixtures.h"
#include "support/fuzzer.h"

namespace nalvo::fuzz {
namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// The file's bytes over and over, in a block of exactly `size`.
Bytes repeated(const Bytes& file, size_t size) {
  Bytes bytes(size);
  for (size_t at = 0; at < size && !file.empty(); at += file.size()) {
    std::copy_n(file.begin(), std::min(file.size(), size - at), bytes.begin() + at);
  }
  return bytes;
}

void requireDecodable(const Bytes& jpeg, const RawInfo& picture) {
  tjhandle decoder = tjInitDecompress();
  Bytes gray(size_t{1} * picture.width * picture.height);
  require(tjDecompress2(decoder, jpeg.data(), jpeg.size(), gray.data(), picture.width, 0,
                        picture.height, TJPF_GRAY, TJFLAG_STOPONWARNING) == 0);
  tjDestroy(decoder);
}

// Pads the rows of the first plane, for the layouts that allow it. Returns the bytes that adds.
size_t padRows(RawInfo& picture, int32_t padding) {
  const auto type = static_cast<ColorType>(picture.colorType);
  const uint32_t pixelSize = isPlanar(type) ? 1 : packedPixelSize(type);
  picture.strides[0] = padding > 0 ? picture.width + padding : 0;
  return pixelSize == 1 || pixelSize == 4 ? size_t{pixelSize} * padding * picture.height : 0;
}

void encodePicture(Input& input) {
  RawInfo picture{};
  picture.colorType = test::kEncodableTypes[input.byte() % std::size(test::kEncodableTypes)];
  const bool tall = input.byte() % 4 == 3;
  picture.width = input.number(1, tall ? 40 : 300);
  picture.height = tall ? input.number(500, 700) : input.number(1, 50);
  picture.optimalHuffman = input.flag();
  picture.progressive = input.byte() % 4 == 3;
  const int32_t quality = input.number(0, 101);
  const size_t padding = padRows(picture, input.number(0, 5));
  Bytes pixels = repeated(
      input.file(), test::pictureSize(picture.colorType, picture.width, picture.height) + padding);
  picture.pixels = pixels.data();

  std::string make(input.number(0, 3000), 'm');
  const Bytes thumbnail = repeated(input.file(), input.number(0, 65'535));
  ExifInfo exif{};
  exif.make = make.data();
  exif.thumbnail.found = input.flag();
  exif.thumbnail.length = thumbnail.size();
  exif.thumbnail.data = thumbnail.data();
  if (input.flag()) picture.exif = &exif;

  test::OutputBlock block(input.number(0, 5000));
  require(NALVODRUV_PEncodeJpegToBuffer(&picture, &block.data, &block.size, quality));
  requireDecodable(block.bytes(), picture);
  if (picture.colorType == NALVO_COLOR_NV12 || picture.colorType == NALVO_COLOR_NV21) {
    picture.optimalHuffman &= picture.height < 512;
  }
  require(block.bytes() == test::encodeJpeg(picture, quality));
}

// The file as the coefficients of a crop, which may be beyond what a JPEG can hold.
void encodeCoefficients(Input& input) {
  constexpr size_t kBlocksPerMcu = 3;
  RawInfo picture{};
  picture.width = input.number(1, 64);
  picture.height = input.number(1, 16);
  const int shift = input.number(0, 15);
  test::OutputBlock block(input.number(0, 5000));
  CropEncoder* crop = njpeg_crop_encoder_init(block.data, &block.size, picture.width,
                                              picture.height, NALVO_COLOR_YUV444, 1);
  const std::vector<uint16_t> ones(64, 1);
  const uint16_t* const tables[] = {ones.data(), nullptr, ones.data(), ones.data()};
  const uint32_t numbers[] = {0, input.byte() % 5U, 3};
  njpeg_crop_encoder_make_header(crop, tables, numbers);

  std::vector<int16_t> terms(64 * kBlocksPerMcu * ceilDiv(picture.width, 8) *
                             ceilDiv(picture.height, 8));
  const Bytes bytes = repeated(input.file(), 2 * terms.size());
  for (size_t i = 0; i < terms.size(); ++i) {
    terms[i] = static_cast<int16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]) / (1 << shift);
  }
  for (size_t at = 0; at < terms.size(); at += 64 * kBlocksPerMcu) {
    const int16_t* const blocks[] = {&terms[at], &terms[at + 64], &terms[at + 128]};
    njpeg_crop_encoder_enc(crop, blocks);
  }
  if (njpeg_crop_encoder_destroy(crop, &block.data, &block.size))
    requireDecodable(block.bytes(), picture);
}

}  // namespace

void makeSeeds(Seeds& seeds) {
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    seeds.add(test::makeScene(20, 10, 4, seed));
    seeds.add(test::randomBytes(40 * seed, seed));
  }
}

void runOne(Input& input) {
  if (input.byte() % 4 == 3) {
    encodeCoefficients(input);
  } else {
    encodePicture(input);
  }
}

}  // namespace nalvo::fuzz
