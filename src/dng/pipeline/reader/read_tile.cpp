// Decodes one strip or tile: uncompressed, Deflate or JPEG.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "core/memory.h"
#include "dng/base/area_kernels.h"
#include "dng/base/buffer_size.h"
#include "dng/pipeline/reader/read_image.h"
#include "dng/pipeline/reader/stored_samples.h"
#include "nalvo/njpg.h"

namespace nalvo::dng {
namespace {

// Turns the bytes of one strip or tile into samples and puts them into the image. readTile picks
// the path by compression and turns a path's false into an exception; some errors are thrown
// deeper down. The uncompressed and Deflate paths fill samples_ by way of sampleBuffer and
// unpackRows, while the JPEG path decodes into a buffer of its own. Each path asks spendPixels
// before it makes room for decoded samples. stored_, inflated_ and samples_ are reused from tile
// to tile, so one reader can decode only one tile at a time.
constexpr char kWrongInflatedSize[] = "NalvoDngReadImage::readTile 3";
constexpr char kUndecodable[] = "NalvoDngReadImage::readTile 4";
constexpr char kUnusablePredictor[] = "NalvoDngReadImage::decodePredictor";

struct PredictorKind {
  Predictor predictor;
  // True where the differences were taken between bytes, which are then summed before the samples
  // are unpacked; the others are summed afterwards, sample by sample.
  bool worksOnBytes;
  // The distance in pixels over which differences were taken.
  uint32_t reach;
};

constexpr std::array<PredictorKind, 6> kPredictorKinds{{
    {Predictor::Horizontal, false, 1},
    {Predictor::HorizontalByTwo, false, 2},
    {Predictor::HorizontalByFour, false, 4},
    {Predictor::FloatingPoint, true, 1},
    {Predictor::FloatingPointByTwo, true, 2},
    {Predictor::FloatingPointByFour, true, 4},
}};

// Null for Predictor::None as well as for unknown values, so a caller has to tell these two apart
// itself.
const PredictorKind* findPredictor(Predictor predictor) {
  for (const PredictorKind& kind : kPredictorKinds) {
    if (kind.predictor == predictor) return &kind;
  }
  return nullptr;
}

// Leaves exactly `size` bytes in `out` or throws. The ratio is tested before the allocation: 10
// bytes of input may ask for at most 11351 bytes, since 11352 / 1032 is 11.
void inflateExactly(std::span<const uint8_t> deflated, uint32_t size, std::vector<uint8_t>& out) {
  // No stream grows by more, so a few bytes cannot make us allocate gigabytes.
  constexpr size_t kMaxDeflateRatio = 1032;
  if (size / kMaxDeflateRatio > deflated.size()) throwBadFormat(kWrongInflatedSize);

  out.resize(size);
  // Goes in as the room in `out` and comes back as the number of bytes written.
  uLongf produced = size;
  const int result = uncompress(out.data(), &produced, deflated.data(), deflated.size());
  if (result == Z_MEM_ERROR) Throw_dng_error(DngErrorCode::Memory);
  // Files whose data is complete but whose check value is wrong are in circulation.
  if (result != Z_OK && result != Z_DATA_ERROR) throwBadFormat("NalvoDngReadImage::readTile 2");
  // Z_DATA_ERROR also covers a stream that breaks off midway, so the byte count has to show that
  // the tile is whole.
  if (produced != size) throwBadFormat(kWrongInflatedSize);
}

// A JPEG tile gives up to three interleaved planes of 8 bits.
bool isDecodableJpeg(const NalvoDngIFD& ifd) {
  if (ifd.compression == Compression::Jpeg) return ifd.isBaselineJPEG();
  // decodeLossyJPEG is given no plane number and writes from plane 0 on, so tiles of one plane
  // each would overwrite one another.
  const bool hasSeparatePlanes =
      ifd.planarConfiguration == PlanarConfiguration::Planar && ifd.samplesPerPixel > 1;
  return ifd.getPixelType() == PixelType::Uint8 && ifd.samplesPerPixel <= 3 && !hasSeparatePlanes;
}

}  // namespace

// Only the compressed paths use `byteCount`; readUncompressed works out its length from the tile
// and the depth.
void NalvoDngReadImage::readTile(const NalvoDngIFD& ifd, NalvoDngStream& stream,
                                 NalvoDngImage& image, const TileExtent& tile, uint32_t byteCount) {
  bool decoded = false;
  if (ifd.compression == Compression::None) {
    decoded = readUncompressed(ifd, stream, image, tile);
  } else if (ifd.compression == Compression::Deflate) {
    readDeflated(ifd, stream.getView(byteCount, stored_), stream.isBigEndian(), image, tile);
    decoded = true;
  } else if (ifd.isJpegCompressed() && isDecodableJpeg(ifd)) {
    decoded = decodeLossyJPEG(image, tile.area, stream.getView(byteCount, stored_));
  }
  if (!decoded) throwBadFormat(kUndecodable);
}

// Describes room for the whole tile, including any part beyond the image's edges. The result
// points into samples_, so the next call makes it invalid. A tile of 256 x 256 with 3 planes of
// Uint16 takes 1536 bytes a row and 393216 in all.
NalvoDngPixelBuffer NalvoDngReadImage::sampleBuffer(const TileExtent& tile, PixelType type,
                                                    PlanarConfiguration configuration) {
  const uint32_t rowBytes = bufferProduct(tile.area.width(), tile.planes * pixelSizeOf(type));
  const uint32_t size = bufferProduct(rowBytes, tile.area.height());
  samples_.resize(size);
  return {tile.area, tile.firstPlane, tile.planes, type, configuration, samples_.data(), size};
}

bool NalvoDngReadImage::readUncompressed(const NalvoDngIFD& ifd, NalvoDngStream& stream,
                                         NalvoDngImage& image, const TileExtent& tile) {
  // The depth of the first plane stands for all planes.
  const StoredFormat format{ifd.getPixelType(), ifd.bitsPerSample[0], stream.isBigEndian()};
  if (format.bits < 8 || format.bits > 32 || !spendPixels(tile.area)) return false;
  // Padded rows are a layout for memory; no file stores them.
  if (ifd.planarConfiguration == PlanarConfiguration::RowInterleavedPadded) {
    throwBadFormat("NalvoDngReadImage::readUncompressed");
  }

  const NalvoDngPixelBuffer buffer = sampleBuffer(tile, format.pixelType, ifd.planarConfiguration);
  const bool rowPerPlane = ifd.planarConfiguration == PlanarConfiguration::RowInterleaved;
  // Every stored row is filled up to a whole byte, so it matters what counts as a row. At 12 bits,
  // 101 pixels of 3 planes take 3 rows of 152 bytes if each plane has its own row, but one row of
  // 455 bytes if the samples are interleaved.
  const size_t rows = size_t{tile.area.height()} * (rowPerPlane ? tile.planes : 1);
  const size_t rowSamples = size_t{tile.area.width()} * (rowPerPlane ? 1 : tile.planes);
  const auto stored = stream.getView(rows * format.rowBytes(rowSamples), stored_);
  unpackRows(format, stored.data(), rows, rowSamples, buffer.data);
  image.putBuffer(buffer);
  return true;
}

void NalvoDngReadImage::readDeflated(const NalvoDngIFD& ifd, std::span<const uint8_t> deflated,
                                     bool bigEndian, NalvoDngImage& image, const TileExtent& tile) {
  StoredFormat format{ifd.getPixelType(), ifd.bitsPerSample[0], bigEndian};
  // Integers must fill their type here, so 12 bits in a Uint16 are refused although
  // readUncompressed takes them. Floats may be shorter than theirs.
  if (format.pixelType != PixelType::Float && format.bits != 8 * pixelSizeOf(format.pixelType)) {
    throwBadFormat("NalvoDngReadImage::readTile 1");
  }
  const uint32_t rows = tile.area.height();
  const uint32_t rowSamples = bufferProduct(tile.area.width(), tile.planes);
  const uint32_t sampleBytes = format.bits / 8;
  // The size as stored, not as unpacked: 128 x 64 floats of 24 bits inflate to 24576 bytes and
  // then widen to 32768 in samples_.
  const uint32_t size = bufferProduct(bufferProduct(rowSamples, sampleBytes), rows);
  if (!spendPixels(tile.area)) throwBadFormat(kUndecodable);
  inflateExactly(deflated, size, inflated_);

  const PredictorKind* kind = findPredictor(ifd.predictor);
  const bool predictedBytes = kind != nullptr && kind->worksOnBytes;
  if (predictedBytes) {
    // This predictor split the stored bytes by significance, so it must be undone before
    // unpackRows reads them as samples. The stride counts planes too: a reach of 2 with 3 planes
    // is 6.
    undoFloatPredictor(inflated_.data(), rows, rowSamples, sampleBytes,
                       size_t{kind->reach} * tile.planes);
    // The bytes now have the most significant first whatever the file's own order is, and
    // unpackRows must be told so.
    format.bigEndian = true;
  }
  const NalvoDngPixelBuffer buffer =
      sampleBuffer(tile, format.pixelType, PlanarConfiguration::Interleaved);
  unpackRows(format, inflated_.data(), rows, rowSamples, buffer.data);
  // Integer differences are between whole samples, so they can be summed only once unpackRows has
  // put the bytes in native order.
  if (!predictedBytes) decodePredictor(ifd, buffer);
  image.putBuffer(buffer);
}

// Sums each row on its own, in place: with one plane and a reach of 1, the row 10, 2, 3 becomes
// 10, 12, 15. Sums wrap at the width of the sample, so in Uint16 a difference of 65535 counts as
// -1. Float samples and the predictors that work on bytes are refused.
void NalvoDngReadImage::decodePredictor(const NalvoDngIFD& ifd, const NalvoDngPixelBuffer& buffer) {
  if (ifd.predictor == Predictor::None) return;
  const PredictorKind* kind = findPredictor(ifd.predictor);
  if (kind == nullptr || kind->worksOnBytes || buffer.pixelType == PixelType::Float) {
    throwBadFormat(kUnusablePredictor);
  }
  const size_t rowSamples = size_t{buffer.area.width()} * buffer.planes;
  const size_t stride = size_t{kind->reach} * buffer.planes;
  withSampleType(buffer.pixelType, [&]<typename Sample>(Sample) {
    for (int32_t row = buffer.area.top; row < buffer.area.bottom; ++row) {
      accumulateRow(buffer.at<Sample>(row, buffer.area.left, buffer.firstPlane), rowSamples,
                    stride);
    }
  });
}

bool NalvoDngReadImage::decodeLossyJPEG(NalvoDngImage& image, const NalvoDngRect& area,
                                        std::span<const uint8_t> jpeg) {
  constexpr uint32_t kRgbaPlanes = 4;
  int32_t width = 0;
  int32_t height = 0;
  // The dimensions come first, so that coverage, overflow and the pixel budget are settled before
  // anything is allocated.
  if (NjpgGetImageInfoFromBuffer(jpeg.data(), 0, jpeg.size(), &width, &height) != 1) return false;
  const NalvoDngRect whole{0, 0, height, width};
  // The JPEG need not fill the tile, only the part inside the image: a tile 256 wide at column 896
  // of a 1000-wide image needs 104 columns.
  const NalvoDngRect wanted = area & image.bounds();
  const auto size = (CheckedSize(whole.width()) * whole.height() * kRgbaPlanes).as<uint32_t>();
  const bool covers = whole.width() >= wanted.width() && whole.height() >= wanted.height();
  if (whole.isEmpty() || !covers || !size || !spendPixels(whole)) return false;

  // Zeroed, so that no part which a damaged JPEG leaves out can show what the heap held.
  Buffer<uint8_t> rgba;
  if (!rgba.allocateZeroed(*size)) throw std::bad_alloc();
  NjpgDecodeOptions options{0, whole.width(), whole.height()};
  if (NjpgDecodeBufferOpt(jpeg.data(), rgba.data(), jpeg.size(), NALVO_COLOR_RGBA8888, 1,
                          &options) == 0) {
    return false;
  }
  // Built for the whole JPEG with four planes, so that the steps fit the decoded RGBA rows.
  // Narrowing the area and planes afterwards leaves the steps alone, which crops the right and
  // bottom edges and skips alpha.
  NalvoDngPixelBuffer colors(whole, 0, kRgbaPlanes, PixelType::Uint8,
                             PlanarConfiguration::Interleaved, rgba.data(), *size);
  colors.area = wanted;
  colors.planes = kRgbaPlanes - 1;
  image.putBuffer(colors);
  return true;
}

// True is no promise that readTile can decode the data: LZW gives true here but ends in an
// exception there.
bool NalvoDngReadImage::needsCompressedBuffer(const NalvoDngIFD& ifd) {
  const Compression compression = ifd.compression;
  return ifd.isJpegCompressed() || compression == Compression::Lzw ||
         compression == Compression::Deflate || compression == Compression::OldDeflate ||
         compression == Compression::PackBits;
}

// Swaps whole row steps, so any padding inside the rows is swapped as well. Samples of one byte
// stay as they are.
void NalvoDngReadImage::doByteSwapBuffer(const NalvoDngPixelBuffer& buffer) {
  const size_t count = buffer.area.height() * static_cast<size_t>(buffer.steps.row);
  if (buffer.pixelSize == 2) doSwapBytes16(static_cast<uint16_t*>(buffer.data), count);
  if (buffer.pixelSize == 4) doSwapBytes32(static_cast<uint32_t*>(buffer.data), count);
}

bool NalvoDngReadImage::DecodePackBits(NalvoDngStream& stream, uint8_t* destination,
                                       uint32_t count) {
  while (count > 0) {
    const auto control = static_cast<int8_t>(stream.get_NMUINT8());
    // A control of 2 copies the next 3 bytes; a control of -2, stored as 0xFE, repeats the next
    // byte 3 times. The run is checked before it is written, so the destination is not overrun,
    // but after a false its start may already be filled.
    const auto run = static_cast<uint32_t>(control >= 0 ? control + 1 : 1 - control);
    if (run > count) return false;
    if (control >= 0) {
      stream.GET(destination, run);
    } else {
      std::memset(destination, stream.get_NMUINT8(), run);
    }
    destination += run;
    count -= run;
  }
  return true;
}

}  // namespace nalvo::dng
