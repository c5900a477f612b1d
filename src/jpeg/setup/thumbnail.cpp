// The four places in which a JPEG may keep a thumbnail: JFIF, JFXX, EXIF and an APP13 resource.
#include "jpeg/setup/thumbnail.h"

#include <algorithm>
#include <optional>

#include "core/image_types.h"
#include "core/marker_walker.h"
#include "core/probe/probe.h"
#include "core/tiff_view.h"

namespace nalvo::jpeg {
namespace {

using namespace std::string_view_literals;

// Walks the markers up to the first scan and records the frame's size and the place of an embedded
// thumbnail. Each APP0, APP1 or APP13 segment that is searched is first copied whole, then handed
// to the finder for its marker. A finder answers with an offset inside the segment, or with
// nothing, and the caller turns that offset into one from the start of the source. The size in a
// JFIF segment outlives its search, because a later JFXX segment depends on it.
constexpr uint32_t kPhotometricRgb = 2;

// The finders give offsets from the start of the segment's data, which they see as big-endian.
using Segment = TiffView;
using Finding = std::optional<EmbeddedThumb>;

// This form of std::equal compares lengths too, so a range that comes back shorter than the text
// is no match.
bool hasText(const Segment& segment, uint64_t offset, std::string_view text) {
  const auto bytes = segment.bytes(offset, text.size());
  return std::equal(bytes.begin(), bytes.end(), text.begin(), text.end());
}

// The finders' results pass through here, the one place that sets `found`. An empty thumbnail, or
// one that reaches past the segment, counts as none.
Finding ifInside(const Segment& segment, EmbeddedThumb thumbnail) {
  if (thumbnail.length == 0 || !segment.holds(thumbnail.dataOffset, thumbnail.length)) return {};
  thumbnail.found = 1;
  return thumbnail;
}

// The thumbnail fills the segment from `offset` on. JPEG data, whose `bytesPerPixel` is 0, may have
// any length.
Finding restOfSegment(const Segment& segment, uint32_t offset, EmbeddedThumb thumbnail,
                      uint32_t bytesPerPixel) {
  thumbnail.dataOffset = offset;
  // If the segment ends before `offset`, this wraps to a huge length, which the checks below turn
  // down.
  thumbnail.length = static_cast<uint32_t>(segment.size() - offset);
  if (bytesPerPixel == 0) {
    thumbnail.compression = kThumbnailJpeg;
    return ifInside(segment, thumbnail);
  }
  // Raw pixels must fill the rest exactly: 16 x 16 at 3 bytes needs 768. A size of 0 x 0 with
  // nothing behind it passes here, but ifInside refuses its zero length.
  if (thumbnail.length != thumbnail.width * thumbnail.height * bytesPerPixel) return {};
  thumbnail.compression = kThumbnailUncompressed;
  thumbnail.photometric = kPhotometricRgb;
  return ifInside(segment, thumbnail);
}

// A JFXX segment takes its size from the JFIF segment before it, which `jfif` remembers.
Finding findInApp0(const Segment& segment, EmbeddedThumb& jfif) {
  constexpr uint32_t kIdentifierSize = 5;
  constexpr uint32_t kDensitySize = 5;
  enum Extension : uint8_t { kJpeg = 0x10, kPalette = 0x11, kRgb = 0x13 };

  // The same byte is the major version in a JFIF segment and the extension code in a JFXX one.
  const uint8_t versionOrExtension = segment.u8(kIdentifierSize);
  if (hasText(segment, 0, "JFIF\0"sv)) {
    // With major version 1 the size is at 5 + 2 + 5 = 12 and the pixels start at 14. Otherwise
    // both come one byte sooner.
    const uint32_t sizeOffset = kIdentifierSize + (versionOrExtension == 1 ? 2 : 1) + kDensitySize;
    // Written to the caller's record even if no thumbnail follows, so that a later JFXX segment
    // finds the size. The offset and length go into a copy.
    jfif.width = segment.u8(sizeOffset);
    jfif.height = segment.u8(sizeOffset + 1);
    return restOfSegment(segment, sizeOffset + 2, jfif, 3);
  }
  if (!hasText(segment, 0, "JFXX\0"sv)) return {};
  if (versionOrExtension == kJpeg) return restOfSegment(segment, kIdentifierSize + 1, jfif, 0);
  if (versionOrExtension == kPalette) return restOfSegment(segment, kIdentifierSize + 1, jfif, 1);
  if (versionOrExtension == kRgb) return restOfSegment(segment, kIdentifierSize + 1, jfif, 3);
  return {};
}

void storeThumbnailTag(EmbeddedThumb& thumbnail, uint16_t tag, uint32_t value) {
  enum Tag : uint16_t {
    kWidth = 256,
    kHeight = 257,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffset = 273,
    kStripLength = 279,
    kPlanarConfiguration = 284,
    kJpegOffset = 513,
    kJpegLength = 514,
    kPrivate = 4173,
  };
  if (tag == kWidth) thumbnail.width = value;
  if (tag == kHeight) thumbnail.height = value;
  if (tag == kCompression) thumbnail.compression = value;
  if (tag == kPhotometric) thumbnail.photometric = value;
  if (tag == kPlanarConfiguration) thumbnail.planarConfiguration = value;
  if (tag == kPrivate) thumbnail.tag4173 = value;
  if (tag == kStripOffset || tag == kJpegOffset) thumbnail.dataOffset = value;
  // Strip and JPEG tags share these fields, so the last entry in the directory wins.
  if (tag == kStripLength || tag == kJpegLength) {
    thumbnail.length = value;
    thumbnail.compression = tag == kJpegLength ? kThumbnailJpeg : 0;
  }
}

EmbeddedThumb readThumbnailDirectory(const TiffView& tiff, uint64_t directory) {
  EmbeddedThumb thumbnail = {};
  uint32_t value = 0;  // a value too wide for its entry leaves the previous one in place
  uint64_t entry = directory + kIfdCountSize;
  // The entry count comes from the data, so the loop also stops at the first entry that does not
  // fit.
  for (uint32_t left = tiff.u16(directory); left > 0 && tiff.holds(entry, kIfdEntrySize); --left) {
    const uint32_t valueSize = tiffTypeSize(TiffType{tiff.u16(entry + 2)});
    if (valueSize == 0) break;
    if (valueSize == 1) value = tiff.u8(entry + kIfdValueOffset);
    // A short value sits at the start of its four-byte field, so it must be read at its own width.
    // Read as 32 bits, a big-endian 6 would come out as 0x00060000.
    if (valueSize == 2) value = tiff.u16(entry + kIfdValueOffset);
    if (valueSize == 4) value = tiff.u32(entry + kIfdValueOffset);
    storeThumbnailTag(thumbnail, tiff.u16(entry), value);
    entry += kIfdEntrySize;
  }
  return thumbnail;
}

Finding findInExif(const Segment& segment) {
  constexpr auto kIdentifier = "Exif\0\0"sv;
  if (!hasText(segment, 0, kIdentifier)) return {};
  // The identifier matched, so the segment holds at least its six bytes and the subtraction cannot
  // wrap.
  const auto tiff =
      TiffView::fromHeader(segment.bytes(kIdentifier.size(), segment.size() - kIdentifier.size()));
  if (!tiff || !tiff->hasMagic() || tiff->firstIfdOffset() < kTiffHeaderSize) return {};

  // The thumbnail's directory is the second, and must lie behind the first.
  const uint64_t first = tiff->firstIfdOffset();
  // The link to the next directory follows the last entry. With the first at 8 and 10 entries, it
  // is at 8 + 2 + 120 = 130, and the second must start at 134 or later. A link of 0, which means
  // no second directory, fails the same test.
  const uint64_t link = first + kIfdCountSize + uint64_t{tiff->u16(first)} * kIfdEntrySize;
  const uint64_t second = tiff->u32(link);
  if (second < link + sizeof(uint32_t)) return {};

  EmbeddedThumb thumbnail = readThumbnailDirectory(*tiff, second);
  if (thumbnail.dataOffset == 0) return {};
  // TIFF offsets count from the TIFF header, which lies behind the identifier.
  thumbnail.dataOffset += std::ssize(kIdentifier);
  return ifInside(segment, thumbnail);
}

Finding readThumbnailResource(const Segment& segment, uint64_t header) {
  constexpr uint32_t kHeaderSize = 28;
  EmbeddedThumb thumbnail = {};
  const bool isJpeg = segment.u32(header) != 0;
  thumbnail.compression = isJpeg ? kThumbnailResourceJpeg : kThumbnailUncompressed;
  thumbnail.photometric = isJpeg ? 0 : kPhotometricRgb;
  thumbnail.width = segment.u32(header + 4);
  thumbnail.height = segment.u32(header + 8);
  thumbnail.length = segment.u32(header + 20);
  thumbnail.dataOffset = static_cast<int64_t>(header + kHeaderSize);
  return ifInside(segment, thumbnail);
}

// A resource is "8BIM", a 16-bit id, a counted name, a 32-bit size and the data, padded to even.
Finding findInResources(const Segment& segment) {
  // These bytes are stepped over without being compared; the search relies on finding "8BIM" right
  // after them.
  constexpr uint32_t kIdentifierSize = 14;
  constexpr uint16_t kThumbnailId = 0x040C;
  for (uint64_t resource = kIdentifierSize; hasText(segment, resource, "8BIM");) {
    const uint64_t name = resource + 6;
    // The length byte is padded together with the name: an empty name takes 2 bytes, one of three
    // letters 4.
    const uint64_t sizeField = name + roundUp<uint64_t>(1 + segment.u8(name), 2);
    const uint64_t data = sizeField + sizeof(uint32_t);
    // The first resource with this id ends the search, even if its thumbnail does not fit.
    if (segment.u16(resource + 4) == kThumbnailId) return readThumbnailResource(segment, data);
    // Each step advances by at least 12 bytes, so the loop ends. The 64-bit rounding keeps a size
    // of 0xFFFFFFFF from wrapping to 0. With an empty name and 5 bytes of data, the next resource
    // is 12 + 6 = 18 bytes on.
    resource = data + roundUp<uint64_t>(segment.u32(sizeField), 2);
  }
  return {};
}

// A segment may be four times as long as the reader's window.
bool copySegment(StreamReader& reader, Buffer<uint8_t>& copy) {
  uint32_t size = 0;
  if (!readSegmentSize(reader, size) || !copy.allocate(size)) return false;
  for (uint32_t done = 0; done < size;) {
    if (!reader.fill(1)) return false;
    // Takes whatever the window holds, but no more than the segment still lacks, so the reader
    // stops exactly at its end.
    const int32_t count = std::min(reader.left, static_cast<int32_t>(size - done));
    std::copy_n(reader.take(count), count, &copy[done]);
    done += count;
  }
  return true;
}

bool searchSegment(StreamReader& reader, Marker marker, EmbeddedThumb& jfif, FileHeader& header) {
  // Must be taken before the copy moves the reader. If the length field is at 4, the data starts
  // at 6, and a thumbnail 14 bytes into it is at 20 in the source.
  const int64_t start = reader.position() + kLengthFieldSize;
  Buffer<uint8_t> bytes;
  if (!copySegment(reader, bytes)) return false;
  const Segment segment(bytes.span(), false);
  const Finding finding = marker == Marker::App0   ? findInApp0(segment, jfif)
                          : marker == Marker::App1 ? findInExif(segment)
                                                   : findInResources(segment);
  // Finding nothing is no failure: the walk goes on and an earlier thumbnail stays.
  if (finding) {
    header.thumbnail = *finding;
    header.thumbnail.dataOffset += start;
  }
  return true;
}

bool readFrameSize(StreamReader& reader, Marker marker, FileHeader& header) {
  constexpr int32_t kThreeComponentFrameSize = 17;
  // The length, precision, height, width and component count take 8 bytes, and three components 9
  // more. The bytes are only looked at, not taken, because skipSegment has to start at the length
  // field.
  if (!reader.fill(kThreeComponentFrameSize) || reader.data()[2] != 8) return false;
  header.height = loadBe16(reader.data() + 3);
  header.width = loadBe16(reader.data() + 5);
  if (marker == Marker::Sof2) header.progressive = 1;
  return isAcceptedSide(header.width) && isAcceptedSide(header.height) && skipSegment(reader);
}

}  // namespace

// `header` should come in fresh. `progressive` is set but not cleared here, and a leftover `found`
// would keep APP13 segments from being searched.
Status parseFileHeader(StreamReader& reader, FileHeader& header, const DecInfo* job) {
  if (!findStartOfImage(reader, job)) return Status::Error;
  EmbeddedThumb jfif = {};
  const auto readSegment = [&](Marker marker) {
    if (marker == Marker::Sos) return WalkStep::Done;
    if (isFrameMarker(marker)) return nextIf(readFrameSize(reader, marker, header));
    // APP0 and APP1 are searched regardless, so theirs replaces an earlier thumbnail, while APP13
    // serves only if none has been found yet.
    if (marker == Marker::App0 || marker == Marker::App1 ||
        (marker == Marker::App13 && !header.thumbnail.found)) {
      return nextIf(searchSegment(reader, marker, jfif, header));
    }
    const bool hasSegment = isTableMarker(marker) || isAncillaryMarker(marker);
    return nextIf(!hasSegment || skipSegment(reader));
  };
  return walkMarkers(reader, {}, readSegment, job);
}

Status DRUVJ_ParseFileHeader(StreamReader* reader, int32_t mode, FileHeader* header) {
  // `mode` is checked but has no other effect on the walk.
  if (!reader || !header || !isWalkMode(mode)) return Status::Error;
  return parseFileHeader(*reader, *header, nullptr);
}

Status DRUVJ_ParseExifThumbnail() { return Status::Error; }

}  // namespace nalvo::jpeg
