// The encoder over sizes, layouts, strides and codings, and the functions around it. Every road
// must give the same stream, and another decoder must read it without a warning.
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "core/checked.h"
#include "jpeg/encode/api/rgb565_tables.h"
#include "jpeg/encode/drivers/column_encoder.h"
#include "jpeg/encode/drivers/strip_encoder.h"
#include "jpeg/encode/input/yuyv_shrink.h"
#include "nalvo/image_util.h"
#include "nalvo/njpg.h"
#include "support/encode_fixtures.h"
#include "support/fuzzer.h"

namespace nalvo::fuzz {
namespace {

using namespace encode;

void require(bool condition) {
  // Calling abort keeps the check in builds where assert is compiled out.
  if (!condition) std::abort();
}

// The file's bytes over and over, in a block of exactly `size`.
Bytes repeated(const Bytes& file, size_t size) {
  Bytes bytes(size);
  // The last copy is cut to what remains: 4 bytes into a block of 10 are copied as 4, 4 and 2. An
  // empty file skips the loop, which would otherwise not advance, and leaves zeros.
  for (size_t at = 0; at < size && !file.empty(); at += file.size()) {
    std::copy_n(file.begin(), std::min(file.size(), size - at), bytes.begin() + at);
  }
  return bytes;
}

int32_t anyEncodableType(Input& input) {
  return test::kEncodableTypes[input.byte() % std::size(test::kEncodableTypes)];
}

test::RawPicture smallPicture(Input& input, int32_t type) {
  const int32_t width = input.number(1, 70);
  const int32_t height = input.number(1, 40);
  // The block is exactly as large as the picture needs, so reading past the last pixel leaves it.
  return {type, width, height, repeated(input.file(), test::pictureSize(type, width, height))};
}

void requireDecodable(const Bytes& jpeg, int32_t width, int32_t height) {
  tjhandle decoder = tjInitDecompress();
  Bytes gray(size_t{1} * width * height);
  // A pitch of 0 means tightly packed rows, which matches one gray byte per pixel in the buffer.
  // TJFLAG_STOPONWARNING turns a mere warning into a failure.
  require(tjDecompress2(decoder, jpeg.data(), jpeg.size(), gray.data(), width, 0, height, TJPF_GRAY,
                        TJFLAG_STOPONWARNING) == 0);
  tjDestroy(decoder);
}

// ---- Whole pictures ----

// Pads the rows of the first plane, for the layouts that allow it. Returns the bytes that adds.
size_t padRows(RawInfo& picture, int32_t padding) {
  const auto type = static_cast<ColorType>(picture.colorType);
  const uint32_t pixelSize = isPlanar(type) ? 1 : packedPixelSize(type);
  // The stride counts pixels, not bytes. No padding is stored as 0, which separatePlanes reads as
  // the plain width.
  picture.strides[0] = padding > 0 ? picture.width + padding : 0;
  // Padding of 3 on an RGBA picture of 10 x 5 adds 4 * 3 * 5 = 60 bytes. Planar types count one
  // byte per pixel, for the first plane alone.
  return pixelSize == 1 || pixelSize == 4 ? size_t{pixelSize} * padding * picture.height : 0;
}

// Moves each plane of a 4:2:0 picture into a block of its own.
std::vector<Bytes> separatePlanes(RawInfo& picture) {
  // The first plane includes its row padding, the chroma does not. Odd sides round up: a 5 x 3
  // picture without padding has 15 bytes of luma and 3 * 2 = 6 in each chroma plane.
  const size_t luma = size_t{1} * std::max(picture.strides[0], picture.width) * picture.height;
  const size_t chroma = size_t{1} * ceilDiv(picture.width, 2) * ceilDiv(picture.height, 2);
  // I420 has two chroma planes, while the other layouts interleave both in a single one of twice
  // the size.
  const auto sizes = picture.colorType == NALVO_COLOR_I420 ? std::vector{luma, chroma, chroma}
                                                           : std::vector{luma, 2 * chroma};
  std::vector<Bytes> planes(sizes.size());
  // Clearing pixels leaves the picture described by its planes alone. The old block must stay
  // alive until the copies below are done.
  const uint8_t* next = std::exchange(picture.pixels, nullptr);
  for (size_t i = 0; i < sizes.size(); next += sizes[i++]) {
    planes[i].assign(next, next + sizes[i]);
    picture.planes[i] = planes[i].data();
  }
  // The picture points into these vectors, so the caller must hold them until it has been encoded.
  return planes;
}

// An ExifInfo with what it points to.
struct Exif : ExifInfo {
  // The fields of the base point into these members, so a copy or a move would leave its pointers
  // aimed at the old object.
  std::string text;
  Bytes thumbnailBytes;
  GpsInfo position{};

  explicit Exif(Input& input) : ExifInfo{} {
    // The text is either long, to strain the room for metadata, or at most 5 characters, with
    // empty included.
    text.assign(input.flag() ? input.number(0, 3000) : input.number(0, 5), 'm');
    thumbnailBytes = repeated(input.file(), input.number(0, 65'535));
    thumbnail.length = thumbnailBytes.size();
    thumbnail.data = thumbnailBytes.data();

    // Each bit of one byte switches a group of fields. A value of 5 sets bits 0 and 2, which gives
    // the texts and a found thumbnail but no GPS block. The thumbnail's data and length are set
    // regardless.
    const uint8_t present = input.byte();
    const auto isPresent = [present](int field) -> uint32_t { return present >> field & 1; };
    if (isPresent(0)) make = model = position.processingMethod = text.data();
    if (isPresent(1)) gps = &position;
    thumbnail.found = isPresent(2);
    orientation = resolutionUnit = ycbcrPositioning = isoSpeed = thumbnail.width = isPresent(3);
    // The second part of these pairs is always 0, and in the next line the first part is, so zeros
    // turn up on both sides.
    xResolution = yResolution = fNumber = thumbnail.xResolution = {isPresent(4), 0};
    position.latitude[2] = position.altitude = position.timeStamp[0] = {0, isPresent(5)};
    position.latitudeRef[0] = isPresent(6) ? 'S' : 'E';
    position.altitudeRef = 2 * isPresent(7);
  }
};

// Encodes a picture once into memory, has the other decoder read it, then encodes it again by a
// different road and demands the same bytes.
void encodePicture(Input& input) {
  RawInfo picture{};
  picture.colorType = anyEncodableType(input);
  // One picture in four is tall and narrow, with heights on both sides of the 512 rows that matter
  // further down.
  const bool tall = input.byte() % 4 == 3;
  picture.width = input.number(1, tall ? 40 : 300);
  picture.height = tall ? input.number(500, 700) : input.number(1, 50);
  picture.optimalHuffman = input.flag();
  picture.progressive = input.byte() % 4 == 3;
  // The range goes one step beyond the usual 1 to 100 at both ends, and the encode must still
  // succeed.
  const int32_t quality = input.number(0, 101);
  // This sets the stride and returns the extra bytes, so it has to run before the pixels are
  // allocated.
  const size_t padding = padRows(picture, input.number(0, 5));
  Bytes pixels = repeated(
      input.file(), test::pictureSize(picture.colorType, picture.width, picture.height) + padding);
  picture.pixels = pixels.data();
  // It is built even when it ends up unused, so the input read after it does not depend on the
  // flag. It must outlive both encodes, as the picture keeps a pointer to it.
  const Exif exif(input);
  if (input.flag()) picture.exif = &exif;

  test::OutputBlock block(input.number(0, 5000));
  // Data and size go in by address, so the encoder can hand back another block when the one
  // offered is too small.
  require(NALVODRUV_PEncodeJpegToBuffer(&picture, &block.data, &block.size, quality));
  requireDecodable(block.bytes(), picture.width, picture.height);

  if (picture.colorType == NALVO_COLOR_NV12 || picture.colorType == NALVO_COLOR_NV21) {
    // The first encode had the flag as drawn, the second has it cleared from 512 rows up. The
    // streams can match only if the first encode did without optimal tables at such heights, for
    // example at 600 rows.
    picture.optimalHuffman &= picture.height < 512;
  }
  const bool separate = isYuv420(static_cast<ColorType>(picture.colorType)) && input.flag();
  // The planes are copies, held here until the second encode is done.
  const auto planes = separate ? separatePlanes(picture) : std::vector<Bytes>();
  Bytes again;
  if (input.byte() % 4 == 3) {
    again = test::intoFile(
        [&](const char* path) { return NALVODRUV_PEncodeJpegToFile(&picture, path, quality); });
  } else if (!picture.progressive && !picture.optimalHuffman && input.flag()) {
    require(ruv_enc_jpeg_to_stream(&picture, test::appendToBytes, quality, &again));
  } else {
    again = test::encodeJpeg(picture, quality);
  }
  require(block.bytes() == again);
}

// ---- Piece by piece ----

// The file as MCUs of 4:4:4, whose coefficients may be beyond what a JPEG can hold.
struct Coefficients {
  // The order of the members matters, as they are initialized in it: columns and rows come from
  // width and height, and terms is sized by them.
  int32_t width, height, columns, rows;
  std::vector<int16_t> terms;
  // These lists point into terms, which must not be resized once they are built.
  std::vector<McuBlockList> mcus;

  explicit Coefficients(Input& input)
      : width(input.number(1, 64)),
        height(input.number(1, 24)),
        columns(ceilDiv(width, 8)),
        rows(ceilDiv(height, 8)),
        terms(3 * kBlockArea * columns * rows) {
    const int shift = input.number(0, 15);
    const Bytes bytes = repeated(input.file(), 2 * terms.size());
    for (size_t i = 0; i < terms.size(); ++i) {
      // Two bytes make a signed big-endian number, then the division tames it, rounding toward
      // zero. FF 38 is -200, and a shift of 3 makes it -25. A shift of 0 leaves the full 16-bit
      // range, a shift of 15 only -1 and 0.
      terms[i] = static_cast<int16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]) / (1 << shift);
    }
    // The three blocks of an MCU lie side by side in terms. A size of 20 x 10 gives 3 columns and
    // 2 rows, so 6 MCUs and 18 blocks.
    for (size_t at = 0; at < terms.size(); at += 3 * kBlockArea) {
      mcus.push_back({&terms[at], &terms[at + kBlockArea], &terms[at + 2 * kBlockArea]});
    }
  }
};

void encodeCrop(Input& input) {
  const Coefficients source(input);
  test::OutputBlock block(input.number(0, 5000));
  CropEncoder* crop = njpeg_crop_encoder_init(block.data, &block.size, source.width, source.height,
                                              NALVO_COLOR_YUV444, 1);
  const std::vector<uint16_t> ones(kBlockArea, 1);
  const uint16_t* const tables[] = {ones.data(), nullptr, ones.data(), ones.data()};
  // The middle number runs from 0 to 4 over four tables. Number 1 meets the null entry and 4 lies
  // past the last one, so the encoder has to cope with both.
  const uint32_t numbers[] = {0, input.byte() % 5U, 3};
  njpeg_crop_encoder_make_header(crop, tables, numbers);
  for (const McuBlockList& mcu : source.mcus) njpeg_crop_encoder_enc(crop, mcu.data());
  // Refusal is a valid outcome and shows up here, as the calls above are not checked. The result
  // must decode only if this succeeds.
  if (njpeg_crop_encoder_destroy(crop, &block.data, &block.size)) {
    requireDecodable(block.bytes(), source.width, source.height);
  }
}

// Has `feed(encoder)` supply the picture, which is checked unless the encoder refused it.
template <typename Feed>
void encodePiecewise(Input& input, RawInfo picture, Feed feed) {
  // The picture comes by value, and its block, options and source description all live until the
  // finish call, which may replace the block's data and size.
  test::OutputBlock block(input.number(0, 5000));
  const EncDest dest = EncDest::toMemory(block.data, block.size);
  const EncOption option = EncOption::withQuality(input.number(0, 101));
  const EncSourceDescription source = {static_cast<uint32_t>(input.number(0, 9000))};
  JEInfo* encoder = ruv_jpeg_enc_mcu_init(&picture, &dest, &option, &source);
  feed(encoder);
  if (ruv_jpeg_enc_mcu_finish(encoder, &block.data, &block.size)) {
    requireDecodable(block.bytes(), picture.width, picture.height);
  }
}

void encodeRowsOrColumns(Input& input) {
  const Coefficients source(input);
  // The picture has no pixels. It supplies the type and the size, while the content comes as
  // coefficients.
  const test::RawPicture picture(NALVO_COLOR_YUV444, source.width, source.height, {});
  const bool byColumns = input.flag();
  encodePiecewise(input, picture, [&](JEInfo* encoder) {
    const auto code = byColumns ? __ruv_jpeg_enc_col_entroy_encoder : __ruv_jpeg_enc_entroy_encoder;
    if (byColumns) __ruv_jpeg_enc_col_encoder_init(encoder);
    // A step is one column or one row of MCUs. With 3 columns and 2 rows, columns start at 0, 2
    // and 4 and rows at 0 and 3. Both ways use up the same 6 MCUs, read in a different order.
    for (size_t at = 0; at < source.mcus.size(); at += byColumns ? source.rows : source.columns) {
      code(encoder, &source.mcus[at], nullptr);
    }
    // The column finish is called after rows as well, where no column init came before it.
    __ruv_jpeg_enc_col_encoder_finish(encoder);
  });
}

void encodeStrips(Input& input) {
  const test::RawPicture picture = smallPicture(input, NALVO_COLOR_I420);
  // One strip of 16 rows, the height of a 4:2:0 MCU, is fed again and again.
  const Bytes strip =
      repeated(input.file(), test::pictureSize(NALVO_COLOR_I420, picture.width, 16));
  encodePiecewise(input, picture, [&](JEInfo* encoder) {
    // A height of 40 takes three strips, at rows 0, 16 and 32. The last is supplied in full
    // although 8 of its rows lie below the picture.
    for (int32_t row = 0; row < picture.height; row += 16) {
      require(ruv_jpeg_enc_muc_process(encoder, strip.data(), nullptr));
    }
  });
}

// ---- The one-call functions ----

void encodeTurnedOrScaled(Input& input) {
  const test::RawPicture from = smallPicture(input, anyEncodableType(input));
  test::OutputBlock block(input.number(0, 5000));
  if (input.flag()) {
    // 45 is not a quarter turn, so it tries the path for angles that the encoder may refuse.
    const int32_t degrees = input.oneOf({0, 45, 90, 180, 270});
    if (!encodeJPEGToBuffer2(from.pixels, from.width, from.height, from.colorType, &block.data,
                             &block.size, 90, degrees)) {
      return;
    }
    // 90 and 270 both leave 90 here, so width and height trade places in the JPEG. 0 and 180 keep
    // them.
    const bool sideways = degrees % 180 == 90;
    requireDecodable(block.bytes(), sideways ? from.height : from.width,
                     sideways ? from.width : from.height);
  } else {
    // Zero sides are offered too. A refused size is fine, but a success must decode at exactly the
    // size asked for.
    const int32_t width = input.number(0, 100);
    const int32_t height = input.number(0, 60);
    if (encodeScaledJPEGToBuffer(from.pixels, from.width, from.height, width, height,
                                 from.colorType, &block.data, &block.size, 90)) {
      requireDecodable(block.bytes(), width, height);
    }
  }
}

// Damaged files are for the decoder's own targets. What these add is sizes, layouts and turns.
void decodeAgain(Input& input) {
  test::RawPicture picture = smallPicture(input, anyEncodableType(input));
  ExifInfo exif{};
  // EXIF defines orientations 1 to 8, so 0 and 9 test the values just outside.
  exif.orientation = input.number(0, 9);
  picture.exif = &exif;
  const Bytes jpeg = test::encodeJpeg(picture);
  destroyExif(getExif(jpeg.data(), jpeg.size()));

  const int32_t type = anyEncodableType(input);
  // 100 is more than any side smallPicture makes, so width and height become 0.
  const int32_t sampleSize = input.oneOf({1, 2, 3, 4, 8, 16, 100});
  const int32_t width = picture.width / sampleSize;
  const int32_t height = picture.height / sampleSize;
  // At least one byte is kept, so that the pointer is valid even for an empty picture.
  Bytes pixels(std::max<size_t>(test::pictureSize(type, width, height), 1));
  NjpgDecodeOptions options = {NJPG_APPLY_ORIENTATION, 0, 0};
  NjpgDecodeBufferOpt(jpeg.data(), pixels.data(), jpeg.size(), type, sampleSize, &options);
  // The product is compared because an orientation can swap the sides: 70 x 40 at sample size 4 is
  // 17 x 10 or 10 x 17, and 170 either way.
  require(options.width * options.height == static_cast<uint32_t>(width * height));
  decodeJPEG(jpeg.data(), jpeg.size(), pixels.data(), width, height, type);
}

// ---- Pixels alone ----

void blend(Input& input) {
  const bool narrow = input.flag();
  const auto over = smallPicture(input, narrow ? NALVO_COLOR_RGB565_ALPHA : NALVO_COLOR_RGBA8888);
  const auto under = smallPicture(input, narrow ? NALVO_COLOR_RGB565 : NALVO_COLOR_RGB888);
  // The position runs from just before the lower picture to its largest possible size, so the
  // upper one can hang over any edge or miss it altogether.
  const int32_t x = input.number(-2, 70);
  const int32_t y = input.number(-2, 40);
  NALVODRUV_CODEC_Blend(over.pixels, under.pixels, over.width, over.height, under.width,
                        under.height, x, y,
                        narrow ? NALVO_BLEND_OVER_RGB565 : NALVO_BLEND_OVER_RGB888);
}

void shrinkAndConvert(Input& input) {
  const test::RawPicture from = smallPicture(input, NALVO_COLOR_YUYV);
  const test::RawPicture to = smallPicture(input, NALVO_COLOR_I420);
  // YUYV pixels share chroma in pairs, so the row length rounds up to even: a width of 5 is stored
  // as 6. The target size is drawn separately and may be larger than the source.
  __ruv_jpeg_enc_down_scale_yuv422(from.pixels, from.width, from.height, roundUp(from.width, 2),
                                   to.pixels, to.width, to.height);
  std::vector<uint16_t> rgb565(size_t{1} * to.width * to.height);
  // I420 and NV21 take the same number of bytes, so the one buffer can be read as either.
  const auto convert = input.flag() ? ruv_TabYUV420_to_RGB565 : ruv_TabNV21_to_RGB565;
  convert(to.pixels, to.width, to.height, rgb565.data());
}

}  // namespace

void makeSeeds(Seeds& seeds) {
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    seeds.add(test::makeScene(20, 10, 4, seed));
    seeds.add(test::randomBytes(40 * seed, seed));
  }
}

void runOne(Input& input) {
  // Whole pictures fill three of the ten places, which gives them more of the search. The file
  // serves as raw content for all of these, so no input is turned away here, not even an empty
  // one.
  input.oneOf({encodePicture, encodePicture, encodePicture, encodeCrop, encodeRowsOrColumns,
               encodeStrips, encodeTurnedOrScaled, decodeAgain, blend, shrinkAndConvert})(input);
}

}  // namespace nalvo::fuzz
