// The walk over a directory's tiles. Every tile is known to lie in the source before one is read.
#include "dng/pipeline/reader/read_image.h"

#include <algorithm>
#include <cstring>

#include "dng/base/buffer_size.h"

namespace nalvo::dng {
namespace {

// Uncompressed tiles are read in batches of rows that stay in the cache, however large they are.
constexpr uint32_t kBatchBytes = 128 * 1024;
constexpr char kUnreadableLayout[] = "NalvoDngReadImage::read";

// Tiles are numbered by group of planes, then by row, then by column.
class TileGrid {
 public:
  explicit TileGrid(const NalvoDngIFD& ifd)
      : ifd_(ifd),
        groups_(ifd.planarConfiguration == PlanarConfiguration::Planar ? ifd.samplesPerPixel : 1),
        across_(ifd.getTilesAcross()),
        perGroup_(bufferProduct(across_, ifd.TilesDown())) {}

  uint32_t count() const { return bufferProduct(perGroup_, groups_); }
  // The leading tiles that hold the first `planes` planes.
  uint32_t countFor(uint32_t planes) const { return perGroup_ * std::min(groups_, planes); }
  bool startsGroup(uint32_t index) const { return index % perGroup_ == 0; }
  uint32_t planesPerTile() const { return ifd_.samplesPerPixel / groups_; }

  TileExtent operator[](uint32_t index) const {
    const uint32_t inGroup = index % perGroup_;
    return {ifd_.getTileArea(inGroup / across_, inGroup % across_), index / perGroup_,
            planesPerTile()};
  }

 private:
  const NalvoDngIFD& ifd_;
  uint32_t groups_;
  uint32_t across_;
  uint32_t perGroup_;
};

void requireReadableLayout(const NalvoDngIFD& ifd) {
  if (ifd.samplesPerPixel < 1 || ifd.samplesPerPixel > kMaxSamplesPerPixel) {
    throwBadFormat(kUnreadableLayout);
  }
  const uint32_t depth = ifd.bitsPerSample[0];
  for (uint32_t plane = 1; plane < ifd.samplesPerPixel; ++plane) {
    // Some writers give one depth for all planes.
    const uint32_t planeDepth = ifd.bitsPerSample[plane];
    if (planeDepth != depth && planeDepth != 0) throwBadFormat(kUnreadableLayout);
  }
  if (ifd.getPixelType() == PixelType::Float && depth != 16 && depth != 24 && depth != 32) {
    throwBadFormat(kUnreadableLayout);
  }

  // Blocks of one row, or as wide as the tile, leave the samples in their usual order.
  const PatternSize block = ifd.subTileBlockSize;
  if (block.rows == 0 || block.cols == 0 || (block.rows > 1 && block.cols != ifd.tileWidth)) {
    throwBadFormat(kUnreadableLayout);
  }
}

std::vector<uint32_t> readTileTable(const TileTable& table, uint32_t tiles, NalvoDngStream& stream,
                                    const char* refusal) {
  if (table.field.count < tiles) throwBadFormat(refusal);
  if (table.isHeld()) return {table.values.begin(), table.values.begin() + tiles};

  stream.mPosition = table.field.position;
  stream.requireBytes(uint64_t{tiles} * std::max(TagTypeSize(table.field.type), 1U));
  std::vector<uint32_t> values(tiles);
  for (uint32_t& value : values) value = stream.getTagValue_NMUINT32(table.field.type);
  return values;
}

std::vector<uint32_t> readOffsets(const NalvoDngIFD& ifd, uint32_t tiles, NalvoDngStream& stream) {
  constexpr char kRefusal[] = "NalvoDngReadImage::read 1";
  std::vector<uint32_t> offsets = readTileTable(ifd.tileOffsets, tiles, stream, kRefusal);
  for (const uint32_t offset : offsets) {
    if (offset >= stream.mBufferSize) throwBadFormat(kRefusal);
  }
  return offsets;
}

// The sizes of uncompressed tiles follow from their areas, whatever the directory says.
std::vector<uint32_t> readByteCounts(const NalvoDngIFD& ifd, const TileGrid& grid,
                                     NalvoDngStream& stream) {
  if (ifd.compression == Compression::None) {
    std::vector<uint32_t> counts(grid.count());
    for (uint32_t i = 0; i < counts.size(); ++i) counts[i] = ifd.getTileByteCount(grid[i].area);
    return counts;
  }
  constexpr char kRefusal[] = "NalvoDngReadImage::read 2";
  std::vector<uint32_t> counts = readTileTable(ifd.tileByteCounts, grid.count(), stream, kRefusal);
  for (const uint32_t count : counts) {
    if (count == 0 || count > stream.mBufferSize) throwBadFormat(kRefusal);
  }
  return counts;
}

// Tiles may be larger than the image and may share their data, so a few bytes could ask for any
// amount of work on pixels that are then dropped. Tiles that fit the image at most double each of
// its sides, and the spare covers the largest that writers use for small images.
uint64_t pixelAllowance(const NalvoDngImage& image) {
  constexpr uint64_t kSpare = 2 * 4096 * 4096;
  return 4 * uint64_t{image.width()} * image.height() + kSpare;
}

int32_t rowsPerBatch(const NalvoDngIFD& ifd, const TileExtent& tile) {
  const uint32_t rowBytes =
      bufferProduct(pixelSizeOf(ifd.getPixelType()) * tile.planes, tile.area.width());
  return static_cast<int32_t>(std::max(kBatchBytes / std::max(rowBytes, 1U), 1U));
}

}  // namespace

void readImage(const NalvoDngIFD& ifd, NalvoDngStream& stream, NalvoDngImage& image,
               const StageContext& context) {
  NalvoDngReadImage(context).read(ifd, stream, image);
}

void NalvoDngReadImage::read(const NalvoDngIFD& ifd, NalvoDngStream& stream, NalvoDngImage& image) {
  requireReadableLayout(ifd);
  if (ifd.rowInterleaveFactor < 2 || ifd.rowInterleaveFactor >= ifd.imageLength) {
    readInStoredOrder(ifd, stream, image);
    return;
  }
  NalvoDngRowInterleavedImage fields(image, ifd.rowInterleaveFactor);
  readInStoredOrder(ifd, stream, fields);
  fields.deliverRows();
}

void NalvoDngReadImage::readInStoredOrder(const NalvoDngIFD& ifd, NalvoDngStream& stream,
                                          NalvoDngImage& image) {
  const TileGrid grid(ifd);
  const std::vector<uint32_t> offsets = readOffsets(ifd, grid.count(), stream);
  const std::vector<uint32_t> byteCounts = readByteCounts(ifd, grid, stream);
  const uint32_t wanted = grid.countFor(image.planes());
  for (uint32_t i = 0; i < wanted; ++i) {
    if (!stream.contains(offsets[i], byteCounts[i])) throwBadFormat("NalvoDngReadImage::read 4");
  }

  for (uint32_t i = 0; i < wanted && !context_.isCancelled(); ++i) {
    if (grid.startsGroup(i)) pixelsLeft_ = pixelAllowance(image);
    const TileExtent tile = grid[i];
    stream.mPosition = offsets[i];
    if (ifd.compression != Compression::None) {
      readTile(ifd, stream, image, tile, byteCounts[i]);
      continue;
    }
    const int32_t batchRows = rowsPerBatch(ifd, tile);
    const int32_t bottom = std::min(tile.area.bottom, image.bounds().bottom);
    for (TileExtent batch = tile; batch.area.top < bottom; batch.area.top = batch.area.bottom) {
      batch.area.bottom = batch.area.top + std::min(batchRows, bottom - batch.area.top);
      readTile(ifd, stream, image, batch, ifd.getTileByteCount(batch.area));
    }
  }
}

bool NalvoDngReadImage::spendPixels(const NalvoDngRect& decoded) {
  const uint64_t pixels = uint64_t{decoded.width()} * decoded.height();
  if (pixels > pixelsLeft_) return false;
  pixelsLeft_ -= pixels;
  return true;
}

NalvoDngRowInterleavedImage::NalvoDngRowInterleavedImage(NalvoDngImage& target, uint32_t factor)
    : NalvoDngImage(target.bounds(), target.planes(), target.pixelType()),
      target_(target),
      factor_(factor) {}

void NalvoDngRowInterleavedImage::deliverRows() const {
  const size_t rowBytes = size_t{width()} * planes() * getPixelSize();
  const int32_t left = bounds().left;
  int32_t storedRow = bounds().top;
  for (uint32_t field = 0; field < factor_; ++field) {
    for (int64_t row = int64_t{bounds().top} + field; row < bounds().bottom; row += factor_) {
      std::memcpy(target_.buffer().bytesAt(static_cast<int32_t>(row), left),
                  buffer().bytesAt(storedRow++, left), rowBytes);
    }
  }
}

}  // namespace nalvo::dng
