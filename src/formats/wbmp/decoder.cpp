// The WBMP decoder: two header bytes, the size, and rows of bits in which 1 is white.
#include <algorithm>
#include <optional>

#include "formats/common/geometry.h"
#include "formats/common/packed_samples.h"
#include "formats/common/pixel_store.h"
#include "formats/common/quarter_sampler.h"
#include "formats/common/row_source.h"
#include "formats/wbmp/multibyte.h"
#include "nalvo/bmp.h"

using namespace nalvo;
using namespace nalvo::formats;

namespace {

// Decodes a one-bit WBMP into the caller's pixel buffer. The header gives the size and, in its
// length, the offset where the rows begin, from which the row source is opened. The picture is
// stretched to the buffer, or else centred in it and made smaller only where it does not fit. One
// that keeps its size is copied bit by bit, and the rest go through the quarter sampler. The
// decode returns 0 on failure, possibly after some rows have been written.
constexpr int32_t kLongestHeader = 20;
constexpr int32_t kShortestFile = 4;
constexpr uint8_t kHasExtensions = 0x80;

struct Header {
  Size size;
  int32_t length = 0;

  size_t rowBytes() const { return packedRowBytes(size.width, 1); }
};

// 0 for a side that is cut off or too large.
uint32_t readSide(const uint8_t* bytes, int32_t size, int32_t& position) {
  // Large enough for the worst case: `position` starts at 2 and at most 20 bytes were read, so no
  // more than 18 groups can follow.
  uint8_t packed[kLongestHeader];
  uint32_t count = 0;
  // An integer that does not end leaves the count at 0, which joins to 0. One that does not fit
  // comes back as UINT32_MAX, which the limit below turns into 0.
  DRUVI_WBMPdecodeMultibyte(bytes, size, &position, &count, packed);
  // Each group leaves one bit unused at the end.
  const uint32_t side = DRUVI_WBMPgetMultibyte2Int(packed, count, count);
  return side <= INT32_MAX ? side : 0;
}

std::optional<Header> readHeader(IOHandle& io) {
  if (kindOf(io) != IOKind::Path && kindOf(io) != IOKind::Memory) return std::nullopt;
  uint8_t bytes[kLongestHeader];
  NALVODRUV_Seek_IO(&io, 0, SEEK_SET);
  const auto size = static_cast<int32_t>(readFully(io, bytes, sizeof bytes));
  if (size < kShortestFile || bytes[0] != 0 || (bytes[1] & kHasExtensions)) return std::nullopt;

  Header header{.size = {}, .length = 2};
  // Width comes first. Each call moves `length` past the integer it reads, so after both it is the
  // offset of the first row: 4 when each side takes one byte.
  header.size.width = readSide(bytes, size, header.length);
  header.size.height = readSide(bytes, size, header.length);
  const CheckedSize fileSize = CheckedSize(header.rowBytes()) * header.size.height + header.length;
  if (header.size.empty() || !fileSize.atMost(io.size)) return std::nullopt;
  return header;
}

// Unlike the BMP rule this compares floats, whose rounding the limits make harmless.
Size reduceToFit(Size image, Size target) {
  if (image.fitsIn(target)) return image;
  const auto ratio = [](float side, float room) { return side / room; };
  // The side with the larger ratio decides. 400x100 in 200x200 compares 2 with 0.5, so the width
  // becomes 200 and the height 100 * 200 / 400 = 50.
  if (ratio(image.width, target.width) >= ratio(image.height, target.height)) {
    return {target.width, std::min(scaled(image.height, target.width, image.width), target.height)};
  }
  return {std::min(scaled(image.width, target.height, image.height), target.width), target.height};
}

// Centres rounding up, so an odd margin is larger at the top and left.
Placement place(void* out, Size buffer, Size picture, uint32_t pixelSize) {
  Placement placement = placeCentered(out, buffer, picture, pixelSize);
  // A picture of 2 rows in a buffer of 5 gets 2 rows above and 1 below. The subtractions are
  // unsigned, so the picture must not be larger than the buffer.
  placement.firstPixel += (buffer.height - picture.height) % 2 * placement.rowStep +
                          (buffer.width - picture.width) % 2 * placement.pixelStep;
  return placement;
}

bool writeOneToOne(RowSource& rows, Size size, const Placement& placement, ColorType type) {
  // Callers know white in RGB565 as 0xFFDF: its green is one step short.
  const Rgb white = type == ColorType::Rgb565 ? Rgb{255, 251, 255} : Rgb{255, 255, 255};
  const Rgb colors[] = {{0, 0, 0}, white};
  for (uint32_t y = 0; y < size.height; ++y) {
    const uint8_t* row = rows.row(y);
    if (!row) return false;
    storeRow(placement.row(y), size.width, placement.pixelStep, type,
             [&](size_t x) { return colors[packedSample(row, x, 1)]; });
  }
  return true;
}

bool writeScaled(RowSource& rows, Size image, Size output, const Placement& placement,
                 ColorType type) {
  // Four white samples add up to 252, which still fits the uint8_t below. With 64 they would make
  // 256 and wrap to black.
  constexpr uint32_t kQuarterWhite = 63;
  const auto sampleAt = [](const uint8_t* row, size_t x) {
    return packedSample(row, x, 1) * kQuarterWhite;
  };
  const auto write = [&](uint32_t y, const uint32_t* sums) {
    storeRow(placement.row(y), output.width, placement.pixelStep, type, [sums](size_t x) {
      const auto gray = static_cast<uint8_t>(sums[x]);
      return Rgb{gray, gray, gray};
    });
  };
  QuarterSampler sampler;
  return sampler.prepare(image, output) &&
         sampler.run(rows, output.height, sampleAt, write) == output.height;
}

}  // namespace

int NALVODRUVI_DecodeWBMP(DecInfo* job, void* out, uint32_t outWidth, uint32_t outHeight) {
  const Size target{outWidth, outHeight};
  if (!job || !job->io || !out || target.empty()) return 0;
  const ColorType type = colorTypeOf(*job);
  const std::optional<Header> header = readHeader(*job->io);
  if (!header || !isCommonRgb(type)) return 0;

  const bool stretched = job->options == NALVO_OPTION_FIT_STRETCH;
  const Size output = stretched ? target : reduceToFit(header->size, target);
  RowSource rows;
  if (output.empty() || !rows.open(*job->io, header->length, header->rowBytes())) return 0;

  const Placement placement = place(out, target, output, packedPixelSize(type));
  // Stretching takes the sampler even when the target has the image's own size.
  if (!stretched && output == header->size) return writeOneToOne(rows, output, placement, type);
  return writeScaled(rows, header->size, output, placement, type);
}
