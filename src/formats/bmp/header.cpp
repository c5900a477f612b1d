// Reading and checking the BMP headers, the palette and the bit fields.
#include "formats/bmp/header.h"

#include <algorithm>
#include <cstdlib>

#include "core/bytes.h"
#include "core/log.h"
#include "formats/common/packed_samples.h"
#include "formats/common/row_source.h"

namespace nalvo::formats::bmp {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPrefixSize = kFileHeaderSize + kInfoHeaderSize;  // the masks follow it

constexpr char kBadRowsMessage[] = "DRUVI_BMP_Initialize : lineBytes is zero";

// The values are those stored at byte 30 of the file. Rle4, Jpeg and Png are named only so that
// readHeader can refuse them.
enum class Compression : uint32_t {
  None = 0,
  Rle8 = 1,
  Rle4 = 2,
  BitFields = 3,
  Jpeg = 4,
  Png = 5,
  AlphaBitFields = 6,
};

using Masks = std::array<uint32_t, 3>;

// In a little-endian pixel these masks mean the bytes blue, green, red, which is the order that
// the 32-bit row code takes for granted.
constexpr Masks kBgrMasks{0xFF0000, 0xFF00, 0xFF};
// Red 0x7C00 and green 0x3E0 go left by 1 to reach 0xF800 and 0x7C0; blue already stands at the
// bottom.
constexpr BitFields kFields555{{0x7C00, 0x3E0, 0x1F}, {1, 1, 0}};
constexpr BitFields kFields565{{0xF800, 0x7E0, 0x1F}, {0, 0, 0}};
// The top bit of each 4-bit value lands on the top bit of its RGB565 field: 0xF00 becomes 0xF000,
// 0xF0 becomes 0x780 and 0xF becomes 0x1E.
constexpr BitFields kFields444{{0xF00, 0xF0, 0xF}, {4, 3, 1}};

// The first bytes of every file, which hold all the fields that we use.
struct Prefix {
  uint8_t bytes[kPrefixSize];

  bool hasSignature() const { return bytes[0] == 'B' && bytes[1] == 'M'; }
  // Read as signed, so that readHeader can turn down an offset with the top bit set.
  int32_t pixelOffset() const { return loadUnaligned<int32_t>(bytes + 10); }
  uint32_t headerSize() const { return loadLe32(bytes + 14); }
  bool isCore() const { return headerSize() == kCoreHeaderSize; }
  // A core header has 16-bit sizes without a sign, so its height is never negative and its rows
  // always run from the bottom up.
  int32_t width() const { return isCore() ? loadLe16(bytes + 18) : loadLe32(bytes + 18); }
  int32_t height() const { return isCore() ? loadLe16(bytes + 20) : loadLe32(bytes + 22); }
  uint32_t bitCount() const { return loadLe16(bytes + (isCore() ? 24 : 28)); }
  Compression compression() const {
    return isCore() ? Compression::None : loadUnaligned<Compression>(bytes + 30);
  }
};

bool readAt(IOHandle& io, int64_t offset, void* buffer, size_t count) {
  return moveTo(io, offset) && readFully(io, buffer, count) == count;
}

bool readGeometry(const Prefix& prefix, Header& header) {
  const int32_t width = prefix.width();
  const int32_t height = prefix.height();
  if (width == 0 || height == 0) {
    return kJpegLog.failPrinting(false, "DRUVI_BMP_Initialize : imgWidth %d, imgHeight %d\n", width,
                                 height);
  }
  // The absolute value of INT32_MIN does not fit an int32_t, so it must be refused before
  // std::abs.
  if (width == INT32_MIN || height == INT32_MIN) return false;
  header.size = {static_cast<uint32_t>(std::abs(width)), static_cast<uint32_t>(std::abs(height))};
  header.topDown = height < 0;
  header.bitCount = prefix.bitCount();
  // Stored rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16. A bit count
  // of 0 gives 0 bytes and is refused below.
  header.rowBytes = roundUp(packedRowBytes(header.size.width, header.bitCount), 4);
  return header.rowBytes != 0 || kJpegLog.failPrinting(false, kBadRowsMessage);
}

// The palette is whatever lies between the header and the pixels.
bool readPalette(IOHandle& io, const Prefix& prefix, Header& header) {
  // Summed in 64 bits because the header size comes unchecked from the file and may be close to 4
  // GiB.
  const int64_t start = int64_t{kFileHeaderSize} + prefix.headerSize();
  const int64_t entrySize = prefix.isCore() ? 3 : 4;
  // With a 40-byte header and pixels at 1078, (1078 - 54) / 4 gives 256 entries. Pixels that start
  // before the header ends give a negative number, which becomes 0 and is refused; a wider gap is
  // cut to 256, which also keeps the read within `stored`.
  header.paletteCount =
      std::clamp<int64_t>((header.pixelOffset - start) / entrySize, 0, header.palette.size());

  uint8_t stored[sizeof header.palette];
  if (header.paletteCount == 0 || !readAt(io, start, stored, header.paletteCount * entrySize)) {
    return false;
  }
  for (uint32_t i = 0; i < header.paletteCount; ++i) {
    const uint8_t* entry = stored + i * entrySize;
    header.palette[i] = {entry[0], entry[1], entry[2], 0};
  }
  return true;
}

bool readBitFields(IOHandle& io, Compression compression, Header& header) {
  Masks masks = kFields555.masks;
  // The masks directly follow the first 40 header bytes, so this one offset serves longer headers
  // too. Without compression nothing is read and the layout is 555.
  if (compression != Compression::None && !readAt(io, kPrefixSize, &masks, sizeof masks)) {
    return false;
  }
  // All three masks must match one known layout, since the shifts come from that table and are not
  // worked out from the masks.
  for (const BitFields& known : {kFields555, kFields565, kFields444}) {
    if (known.masks != masks) continue;
    header.fields = known;
    return true;
  }
  return false;
}

bool isInBgrOrder(IOHandle& io, Compression compression) {
  if (compression != Compression::BitFields && compression != Compression::AlphaBitFields) {
    return true;
  }
  Masks masks;
  return readAt(io, kPrefixSize, &masks, sizeof masks) && masks == kBgrMasks;
}

bool readColors(IOHandle& io, const Prefix& prefix, Header& header) {
  switch (header.bitCount) {
    case 1:
    case 4:
    case 8:
      return readPalette(io, prefix, header);
    case 16:
      return readBitFields(io, prefix.compression(), header);
    case 24:
      return true;
    case 32:
      return isInBgrOrder(io, prefix.compression());
    // decoderFor relies on this refusal, as it treats whatever it does not list as 32 bits.
    default:
      return false;
  }
}

}  // namespace

bool readHeader(IOHandle& io, Header& header) {
  Prefix prefix;
  NALVODRUV_Seek_IO(&io, 0, SEEK_SET);
  if (readFully(io, prefix.bytes, kPrefixSize) < kPrefixSize || !prefix.hasSignature()) {
    return false;
  }
  // decodeRunLength subtracts this offset from the source's size to get the data length, so it
  // must not lie past the end.
  if (prefix.pixelOffset() < 0 || prefix.pixelOffset() > io.size) {
    return kJpegLog.failPrinting(false, "DRUVI_BMP_Initialize : invalid bfOffBits size");
  }
  header.pixelOffset = prefix.pixelOffset();
  if (!prefix.isCore() && prefix.headerSize() < kInfoHeaderSize) {
    return kJpegLog.failPrinting(false, kBadRowsMessage);
  }
  if (!readGeometry(prefix, header)) return false;

  const Compression compression = prefix.compression();
  header.runLength = compression == Compression::Rle8;
  if (compression == Compression::Rle4 || compression == Compression::Jpeg ||
      compression == Compression::Png) {
    return false;
  }
  return readColors(io, prefix, header);
}

}  // namespace nalvo::formats::bmp
