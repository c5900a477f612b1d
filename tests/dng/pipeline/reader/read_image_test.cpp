// Known samples, stored in every way that the reader takes, must come back bit for bit.
#include "dng/pipeline/reader/read_image.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <bit>
#include <cmath>

#include "dng/container/container.h"
#include "dng/pipeline/reader/stored_samples.h"
#include "support/dng_builder.h"
#include "support/dng_errors.h"
#include "support/dng_images.h"
#include "support/jpeg_fixtures.h"
#include "support/log_capture.h"

namespace nalvo::dng {
namespace {

using namespace test;

// Builds small DNG files in memory, reads their first image back and compares it with values
// computed from the same StoredImage. filled() stores what patternAt() gives, and
// expectRoundTrips() turns the same patterns into expected values, so no reference files are
// needed. readBack() has to parse and post-parse the container before it can size the image from
// the directory, and it sets the stream's byte order before the samples are read. Tests of
// refusals change one tag or chunk of a working file and check both the error code and the logged
// check.
NalvoDngImage readBack(const DngDirectory& directory, ByteOrder order = ByteOrder::Little,
                       const StageContext& context = {}) {
  const Bytes file = writeDng(directory, order);
  NalvoDngStream stream(file.data(), file.size());
  Container container;
  EXPECT_TRUE(container.parse(stream));
  container.postParse();
  const NalvoDngIFD& ifd = container.ifds[0];
  NalvoDngImage image(ifd.getImageArea(), ifd.samplesPerPixel, ifd.getPixelType());
  stream.setBigEndian(order == ByteOrder::Big);
  readImage(ifd, stream, image, context);
  return image;
}

// The value of a finite float of any width.
double valueOfFloat(uint32_t pattern, int exponentBits, int mantissaBits) {
  const uint32_t mantissa = pattern & ((1U << mantissaBits) - 1);
  const int exponent = static_cast<int>(pattern >> mantissaBits & ((1U << exponentBits) - 1));
  const int bias = (1 << (exponentBits - 1)) - 1;
  // An exponent above zero adds the hidden bit; at zero the value is subnormal and uses the scale
  // of exponent 1. The half 0x3C00 gives 1024 * 2^(15 - 15 - 10) = 1, and 0x0001 gives 2^-24. An
  // exponent of all ones gets no special treatment, so callers must keep infinities and NaNs out.
  const double magnitude = std::ldexp(mantissa + (exponent > 0 ? 1U << mantissaBits : 0),
                                      std::max(exponent, 1) - bias - mantissaBits);
  return pattern >> (exponentBits + mantissaBits) != 0 ? -magnitude : magnitude;
}

// Clearing the lowest bit of the exponent keeps a float finite.
uint32_t patternAt(const StoredImage& image, int32_t row, int32_t col, uint32_t plane) {
  // Scaling a double also works at 32 bits, where shifting a 32-bit one by the depth would be
  // undefined.
  const auto pattern = static_cast<uint32_t>(std::ldexp(noiseAt(row, col, plane), image.bits));
  const int mantissaBits = image.bits == 16 ? 10 : image.bits == 24 ? 16 : 23;
  return image.isFloat ? pattern & ~(1U << mantissaBits) : pattern;
}

// Samples are stored with the plane running fastest, then the column, then the row. With 3 planes
// and a width of 13, sample 44 is plane 2 of pixel 14, which is row 1, column 1.
DngDirectory filled(StoredImage image) {
  for (uint32_t i = 0; i < image.width * image.height * image.planes; ++i) {
    const uint32_t pixel = i / image.planes;
    image.samples.push_back(
        patternAt(image, pixel / image.width, pixel % image.width, i % image.planes));
  }
  return {image};
}

// Only the depth, float flag, compression and predictor of `format` are used; size and layout are
// set here. A double holds each expected value exactly, even a 32-bit integer.
void expectRoundTrips(const StoredImage& format) {
  const auto expected = [&](int32_t row, int32_t col, uint32_t plane) -> double {
    const uint32_t pattern = patternAt(format, row, col, plane);
    if (!format.isFloat) return pattern;
    if (format.bits == 32) return std::bit_cast<float>(pattern);
    return format.bits == 16 ? valueOfFloat(pattern, 5, 10) : valueOfFloat(pattern, 7, 16);
  };
  // At 13 x 11 the strips and the 8 x 8 tiles do not divide the image evenly: strips of 4 rows end
  // with one of 3, and the tiles reach past the right and bottom edges. Interleaving by 3 also
  // meets strips of 5 rows and of a single row.
  const std::vector<StoredImage> layouts{
      {},
      {.planes = 3, .rowsPerStrip = 4},
      {.planes = 2, .tileWidth = 5, .tileHeight = 1},  // more tiles than a directory holds
      {.planes = 4, .tileWidth = 8, .tileHeight = 8, .planar = true},
      {.planes = 3, .rowsPerStrip = 5, .rowInterleave = 3},
  };
  for (size_t i = 0; i < layouts.size(); ++i) {
    StoredImage image = layouts[i];
    image.width = 13;
    image.height = 11;
    image.bits = format.bits;
    image.isFloat = format.isFloat;
    image.compression = format.compression;
    image.predictor = format.predictor;
    for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
      EXPECT_TRUE(imageMatches(readBack(filled(image), order), expected))
          << format.bits << " bits, predictor " << static_cast<int>(format.predictor) << ", layout "
          << i << (order == ByteOrder::Big ? ", MM" : ", II");
    }
  }
}

TEST(ReadImage, UncompressedSamplesOfEveryDepth) {
  // Depths that are not whole bytes make rows end inside a byte: 13 samples of 9 bits take 117
  // bits.
  for (uint32_t bits = 8; bits <= 32; ++bits) expectRoundTrips({.bits = bits});
  for (const uint32_t bits : {16, 24, 32}) expectRoundTrips({.bits = bits, .isFloat = true});
}

TEST(ReadImage, DeflatedSamplesWithEveryPredictor) {
  using enum Predictor;
  for (const Predictor predictor : {None, Horizontal, HorizontalByTwo, HorizontalByFour}) {
    for (const uint32_t bits : {8, 16, 32}) {
      expectRoundTrips({.bits = bits, .compression = Compression::Deflate, .predictor = predictor});
    }
  }
  for (const Predictor predictor : {None, FloatingPoint, FloatingPointByTwo, FloatingPointByFour}) {
    for (const uint32_t bits : {16, 24, 32}) {
      expectRoundTrips({.bits = bits,
                        .isFloat = true,
                        .compression = Compression::Deflate,
                        .predictor = predictor});
    }
  }
}

TEST(ReadImage, AStripOfSeveralBatchesAndTheLargestRowCount) {
  // One strip holds all 500 rows, and a row of 301 samples at 14 bits takes 4214 bits, which is
  // not a whole number of bytes. The row count in the tag far exceeds the height and has to be
  // limited by it.
  const StoredImage format{.width = 301, .height = 500, .bits = 14};
  const NalvoDngImage image = readBack(filled(format).set(Tag::RowsPerStrip, longs({UINT32_MAX})));
  EXPECT_TRUE(imageMatches(image, std::bind_front(patternAt, format)));
}

Bytes deflated(const Bytes& data) {
  Bytes packed(compressBound(data.size()));
  // `size` carries the capacity in and the packed length out. compressBound() covers the worst
  // case, so compress() cannot run out of room.
  uLongf size = packed.size();
  compress(packed.data(), &size, data.data(), data.size());
  packed.resize(size);
  return packed;
}

// The chunk is stored as given, whether or not it fits the 4 x 2 image, so callers can pass data
// that is too long, too short or broken. At 8 bits a fitting chunk unpacks to 8 bytes.
DngDirectory withChunk(Compression compression, const Bytes& chunk, uint32_t bits = 8) {
  return {StoredImage{
      .width = 4, .height = 2, .bits = bits, .compression = compression, .chunks = {chunk}}};
}

TEST(ReadImage, JpegTilesAreTheLibrarysOwnDecodeCutToTheImage) {
  // The second JPEG is larger than its 16 x 16 tile, and the image takes only 27 - 16 = 11 of its
  // columns.
  const std::vector<Bytes> tiles{makeNoiseJpeg(16, 16), makeJpeg(20, 17)};
  const std::vector<Bytes> pixels{*decodeJpeg(tiles[0], {16, 16}), *decodeJpeg(tiles[1], {20, 17})};
  for (const uint32_t planes : {1, 3}) {
    const DngDirectory directory{StoredImage{.width = 27,
                                             .height = 13,
                                             .planes = planes,
                                             .bits = 8,
                                             .tileWidth = 16,
                                             .tileHeight = 16,
                                             .compression = Compression::LossyJpeg,
                                             .chunks = tiles}};
    EXPECT_TRUE(imageMatches(readBack(directory), [&](int row, int col, uint32_t plane) {
      // Decoded pixels take four bytes each, and rows keep the JPEG's own width. Row 2, column 18,
      // plane 1 is byte (2 * 20 + 2) * 4 + 1 = 169 of the second tile.
      return pixels[col / 16][(row * (col < 16 ? 16 : 20) + col % 16) * 4 + plane];
    }));
  }
}

TEST(ReadImage, AWrongCheckValuePasses) {
  Bytes chunk = deflated({0, 1, 2, 3, 4, 5, 6, 7});
  // The last byte of a zlib stream belongs to its checksum, so the samples themselves stay intact.
  ++chunk.back();
  EXPECT_TRUE(imageMatches(readBack(withChunk(Compression::Deflate, chunk)),
                           [](int row, int col, uint32_t) { return 4 * row + col; }));
}

// The frame header of a small JPEG, changed to claim a square of that side.
Bytes jpegClaiming(uint16_t side) {
  Bytes jpeg = makeJpeg(4, 2);
  const Bytes size = OpcodeParameters().u16({side, side}).data;
  // Height and width follow the marker's two bytes, the two-byte segment length and the one-byte
  // precision, hence the offset of 5. Both are set to the same side, so their order does not
  // matter.
  std::copy(size.begin(), size.end(), jpeg.begin() + findMarker(jpeg, Marker::Sof0) + 5);
  return jpeg;
}

// One column of pixels, in tiles of 1,024 x 1,024.
DngDirectory inWideTiles(uint32_t tiles) {
  constexpr uint32_t kSide = 1024;
  // Each tile unpacks to 1 MiB, of which the image uses a single column. Four tiles thus decode 4
  // MiB for 4,096 pixels.
  const Bytes zeros = deflated(Bytes(kSide * kSide));
  DngDirectory directory{StoredImage{.width = 1,
                                     .height = tiles * kSide,
                                     .bits = 8,
                                     .tileWidth = kSide,
                                     .tileHeight = kSide,
                                     .compression = Compression::Deflate}};
  directory.image->chunks.assign(tiles, zeros);
  return directory;
}

TEST(ReadImage, TilesMayPassASmallImageButNotWithoutEnd) {
  EXPECT_EQ(errorOf([] { readBack(inWideTiles(4)); }), DngErrorCode::None);
  EXPECT_EQ(errorOf([] { readBack(inWideTiles(40)); }), DngErrorCode::BadFormat);
}

TEST(ReadImage, ACancelledDecodeReadsNoFurtherTile) {
  const int32_t stop = 1;
  // Eight zero bytes are not a zlib stream, so decoding them would fail. Getting no error shows
  // that the tile was never unpacked.
  const DngDirectory broken = withChunk(Compression::Deflate, Bytes(8));
  EXPECT_EQ(errorOf([&] { readBack(broken, ByteOrder::Little, {.decoderCancel = &stop}); }),
            DngErrorCode::None);
}

TEST(ReadImage, RefusalsNameTheirCheck) {
  const DngDirectory strips = filled({.width = 4, .height = 4, .planes = 3, .rowsPerStrip = 2});
  // The directory is taken by value, so each case departs from the working file by one tag only.
  const auto changed = [](DngDirectory directory, Tag tag, const TagValue& value) {
    return directory.set(tag, value);
  };
  const DngDirectory zipped = withChunk(Compression::Deflate, deflated(Bytes(8)));
  // Each name is the check that must appear in the log. The 12-bit Deflate case unpacks to exactly
  // 2 rows of 6 bytes, so its length is right and only the depth can be refused.
  const std::vector<std::pair<std::string, DngDirectory>> cases{
      {"read 1", changed(strips, Tag::StripOffsets, longs({8}))},
      {"read 1", changed(strips, Tag::StripOffsets, longs({8, 100000}))},
      {"read 2", changed(zipped, Tag::StripByteCounts, longs({0}))},
      {"read 4", changed(strips, Tag::ImageWidth, longs({400}))},
      {"read", changed(strips, Tag::BitsPerSample, shorts({8, 32, 8}))},
      {"read", changed(strips, Tag::SamplesPerPixel, shorts({5}))},
      {"read", changed(zipped, Tag::SampleFormat, shorts({3}))},
      {"read", changed(strips, Tag::SubTileBlockSize, shorts({0, 1}))},
      {"read", changed(strips, Tag::SubTileBlockSize, shorts({2, 2}))},
      {"readTile 1", withChunk(Compression::Deflate, deflated(Bytes(12)), 12)},
      {"readTile 2", withChunk(Compression::Deflate, deflated(Bytes(9)))},
      {"readTile 3", withChunk(Compression::Deflate, deflated(Bytes(7)))},
      {"readTile 4", withChunk(Compression::None, Bytes(8), 4)},
      {"readTile 4", withChunk(Compression::Lzw, Bytes(8))},
      {"readTile 4", withChunk(Compression::LossyJpeg, Bytes(8))},
      {"readTile 4", withChunk(Compression::LossyJpeg, makeJpeg(3, 2))},
      {"readTile 4", withChunk(Compression::LossyJpeg, makeJpeg(4, 2), 12)},
      {"readTile 4", withChunk(Compression::LossyJpeg, jpegClaiming(20000))},
      {"readTile 4", withChunk(Compression::LossyJpeg, jpegClaiming(40000))},
      {"decodePredictor", changed(zipped, Tag::Predictor, shorts({9}))},
  };
  LogCapture log;
  for (const auto& refusal : cases) {
    EXPECT_EQ(errorOf([&] { readBack(refusal.second); }), DngErrorCode::BadFormat) << refusal.first;
    // The closing bracket keeps "read" from matching a logged "read 1".
    EXPECT_THAT(log.take(), testing::Contains(testing::HasSubstr("::" + refusal.first + ")")));
  }
}

TEST(StoredSamples, ShortFloatsNeverComeOutInfinite) {
  // 0x7C00 is the first half with an exponent of all ones, so the loop covers zero and every
  // positive finite half.
  for (uint32_t half = 0; half < 0x7C00; ++half) {
    ASSERT_EQ(DNG_HalfToFloat(half), valueOfFloat(half, 5, 10));
  }
  // Infinity becomes the largest finite value with its sign kept, and NaN becomes zero. The 24-bit
  // format, given highest byte first, does the same: its largest finite value is (2 - 2^-16) *
  // 2^63.
  EXPECT_EQ(DNG_HalfToFloat(0xFC00), -65504.0F);
  EXPECT_EQ(DNG_HalfToFloat(0xFC01), 0.0F);
  EXPECT_EQ(DNG_FP24ToFloat(Bytes{0x7F, 0, 0}.data()), std::ldexp(2.0 - std::ldexp(1, -16), 63));
  EXPECT_EQ(DNG_FP24ToFloat(Bytes{0x7F, 0, 1}.data()), 0.0F);
}

TEST(ReadImage, PackBitsStopsAtItsCount) {
  // The 1 copies the next two bytes, and 0xFE, which is -2, repeats the 9 three times: five bytes
  // in all. With room for four, the repeat would pass the end and decoding must report failure.
  const Bytes packed{1, 7, 8, 0xFE, 9};
  Bytes unpacked(5);
  NalvoDngStream stream(packed.data(), packed.size());
  EXPECT_TRUE(NalvoDngReadImage::DecodePackBits(stream, unpacked.data(), 5));
  EXPECT_EQ(unpacked, (Bytes{7, 8, 9, 9, 9}));
  stream.mPosition = 0;
  EXPECT_FALSE(NalvoDngReadImage::DecodePackBits(stream, unpacked.data(), 4));
}

}  // namespace
}  // namespace nalvo::dng
