// Opens a PNG for regions, and decodes a rectangle from the nearest entries of its row index.
#include "formats/png/region.h"

#include <algorithm>
#include <utility>

#include "formats/common/pixel_store.h"
#include "formats/png/alpha_rule.h"
#include "formats/png/open.h"
#include "formats/png/reader.h"

using namespace nalvo;
using namespace nalvo::formats;
using namespace nalvo::formats::png;

namespace {

struct Region {
  uint32_t x, y;
  Size size;
  uint32_t sample;

  Size output() const { return {size.width / sample, size.height / sample}; }
  bool liesIn(Size image) const {
    return uint64_t{x} + size.width <= image.width && uint64_t{y} + size.height <= image.height;
  }
};

// The last row of each step. As in a whole image, the final one is taken without the skip, but only
// where the image is not interlaced.
uint32_t sourceRowOf(const Region& region, uint32_t outputRow, bool interlaced) {
  const bool skips = interlaced || outputRow + 1 < region.output().height;
  return region.y + outputRow * region.sample + (skips ? region.sample - 1 : 0);
}

// Reads rows up to and including `last`, the last one into `row`. False, before any row, once the
// handle's decodes are stopped.
bool readRowsTo(NpngReader& reader, uint32_t last, uint8_t* row) {
  RowReader& rows = reader.row_index->rows;
  for (bool wanted = false; !wanted;) {
    if (reader.regionsStopped.load(std::memory_order_relaxed)) return false;
    wanted = rows.row >= last;
    npng_read_row(&reader, wanted ? row : nullptr);
  }
  return true;
}

// `held` has room for one source row, or for those of all output rows when the passes add to them.
// False when the decode was stopped.
bool readRegion(NpngReader& reader, const Region& region, uint8_t* held, uint8_t* out) {
  const Layout& layout = reader.layout;
  const Size output = region.output();
  const size_t heldStride = layout.interlaced ? size_t{layout.size.width} * kPixelSize : 0;
  RowReader& rows = reader.row_index->rows;
  rows.firstColumn = region.x;
  rows.endColumn = region.x + region.size.width;

  for (uint32_t pass = 0; pass < layout.passCount(); ++pass) {
    uint32_t entryRow = sourceRowOf(region, 0, layout.interlaced);
    npng_configure_decoder(&reader, &entryRow, pass);
    for (size_t y = 0; y < output.height; ++y) {
      uint8_t* row = held + y * heldStride;
      if (!readRowsTo(reader, sourceRowOf(region, y, layout.interlaced), row)) return false;
      if (pass + 1 < layout.passCount()) continue;
      substituteTranspColor_SampleSizeCrop(&reader, reader.info,
                                           out + y * output.width * kPixelSize, row, region.x,
                                           region.size.width, region.sample);
    }
  }
  return true;
}

// `ownedBytes` are the source's, if it is in memory.
template <typename Open>
TileIndexHandle* buildTileIndex(Open open, const void* ownedBytes, uint32_t colorType) {
  OpenPng file;
  MallocPtr<TileIndexHandle> handle = allocateRecord<TileIndexHandle>();
  if (!handle || !open(file) ||
      !guarded(*file.reader, [&file] { npng_build_index(file.reader); })) {
    return nullptr;
  }
  handle->colorType = colorType;
  handle->width = file.reader->layout.size.width;
  handle->height = file.reader->layout.size.height;
  handle->ownedBytes = const_cast<void*>(ownedBytes);
  handle->reader = std::exchange(file.reader, nullptr);
  handle->info = std::exchange(file.info, nullptr);
  return handle.release();
}

}  // namespace

TileIndexHandle* onBuildTileIndexNPNG(const void* source, uint32_t length, NpngReadFn read,
                                      uint32_t colorType) {
  return buildTileIndex([&](OpenPng& file) { return file.open(source, read, length); },
                        read ? source : nullptr, colorType);
}

TileIndexHandle* png::buildTileIndexOverFile(FILE* file, uint32_t colorType) {
  FilePtr owned(file);
  return buildTileIndex([&](OpenPng& opening) { return opening.open(owned.release()); }, nullptr,
                        colorType);
}

int onDecodeNPNGSubset(TileIndexHandle* handle, void* out, uint64_t origin, uint64_t size,
                       uint32_t sample) {
  if (!handle || !handle->reader || !out) return 0;
  NpngReader& reader = *handle->reader;
  const auto type = static_cast<ColorType>(handle->colorType);
  const auto low = [](uint64_t pair) { return static_cast<uint32_t>(pair); };
  const auto high = [](uint64_t pair) { return static_cast<uint32_t>(pair >> 32); };
  const Region region{low(origin), high(origin), {low(size), high(size)}, std::max(sample, 1u)};
  if (!isRgbaOrBgra(type) || !region.liesIn(reader.layout.size)) return 0;
  if (region.output().empty()) return 1;

  const uint32_t heldRows = reader.layout.interlaced ? region.output().height : 1;
  Buffer<uint8_t> held;
  if (!held.allocate(CheckedSize(reader.layout.size.width) * heldRows * kPixelSize)) return 0;
  const std::lock_guard turn(reader.regionDecode);
  reader.bgr = type == ColorType::Bgra8888;
  bool whole = false;
  const bool read = guarded(
      reader, [&] { whole = readRegion(reader, region, held.data(), static_cast<uint8_t*>(out)); });
  return read && whole;
}

void png::stopRegionDecodes(TileIndexHandle* handle) {
  if (!handle || !handle->reader) return;
  handle->reader->regionsStopped.store(true, std::memory_order_relaxed);
}

void png::destroyTileIndex(TileIndexHandle* handle) {
  if (handle) npng_destroy_read_struct(&handle->reader, &handle->info, nullptr);
  std::free(handle);
}

int getSubImageBufferForNPNG() { return 1; }
