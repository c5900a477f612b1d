// Finds the JPEG preview inside a TIFF-based raw file, reading its directories from the source.
#include <algorithm>

#include "core/exif/exif.h"
#include "core/log.h"
#include "core/status.h"

namespace nalvo {
namespace {

// Walks one TIFF directory by reading its entry count, then its entries together with the offset
// that follows them, and descends into sub-directories as their entries come up. The JPEG's offset
// goes into the job's header, not into a return value, so a later entry with that tag replaces
// what an earlier one stored. One PreviewSearch serves one call, and its limits span the whole
// recursion.
constexpr uint16_t kSubIfdsTag = 330;
constexpr uint16_t kJpegOffsetTag = 513;

// Directories can name each other in a circle.
constexpr int kMaxDepth = 8;
// Depth alone does not bound the work, since a circle of directories with several sub-directory
// entries branches at each level. This limit counts visits over one search, repeats included.
constexpr int kMaxDirectories = 64;

class PreviewSearch {
 public:
  PreviewSearch(DecInfo& job, StreamReader& reader, uint32_t length, bool littleEndian)
      : job_(job), reader_(reader), length_(length), littleEndian_(littleEndian) {}

  // Returns the offset of the next directory, or 0.
  uint32_t walk(uint32_t offset, int depth) {
    constexpr const char* kFunction = "DRUVJ_ReadTiffIFDInfo";
    if (depth > kMaxDepth || ++visited_ > kMaxDirectories) return giveUp();
    uint8_t countBytes[kIfdCountSize];
    if (!read(offset, countBytes)) return kJpegLog.fail(0, kFunction, 19236);
    const uint32_t entriesSize = view(countBytes).u16(0) * kIfdEntrySize;
    Buffer<uint8_t> entries;
    // The four extra bytes hold the next directory's offset, which follows the last entry and is
    // read at entriesSize once the loop is done.
    if (!entries.allocate(entriesSize + 4)) return kJpegLog.fail(0, kFunction, 19253);
    if (!read(uint64_t{offset} + kIfdCountSize, entries.span())) {
      return kJpegLog.fail(0, kFunction, 19264);
    }

    const TiffView tiff = view(entries.span());
    for (uint32_t entry = 0; entry < entriesSize && !gaveUp_; entry += kIfdEntrySize) {
      const uint32_t value = tiff.u32(entry + kIfdValueOffset);
      if (tiff.u16(entry) == kJpegOffsetTag) job_.header.jpegStart = value;
      if (tiff.u16(entry) == kSubIfdsTag) walkFirstOf(tiff.u32(entry + 4), value, depth + 1);
    }
    return gaveUp_ ? 0 : tiff.u32(entriesSize);
  }

 private:
  // With several sub-directories, the entry holds the offset of a list of their offsets.
  void walkFirstOf(uint32_t count, uint32_t value, int depth) {
    uint8_t first[4];
    if (count == 1) walk(value, depth);
    if (count > 1 && read(value, first)) walk(view(first).u32(0), depth);
  }

  // The sum is made in 64 bits, so an offset near the 32-bit limit fails the length check instead
  // of wrapping round to a small one.
  bool read(uint64_t offset, std::span<uint8_t> bytes) {
    return offset + bytes.size() <= length_ && reader_.seek(static_cast<int64_t>(offset)) &&
           readFully(*reader_.io, bytes.data(), bytes.size()) == bytes.size();
  }

  TiffView view(std::span<const uint8_t> bytes) const { return {bytes, littleEndian_}; }

  // Stops the loops of the enclosing walks too, whereas a directory that cannot be read ends just
  // its own walk.
  uint32_t giveUp() {
    gaveUp_ = true;
    return 0;
  }

  DecInfo& job_;
  StreamReader& reader_;
  uint32_t length_;
  bool littleEndian_;
  int visited_ = 0;
  bool gaveUp_ = false;
};

}  // namespace

uint32_t DRUVJ_ReadTiffIFDInfo(DecInfo* job, StreamReader* reader, uint32_t offset, uint32_t length,
                               int littleEndian, void* /*unused*/) {
  if (!job || !reader) return 0;
  // No directory can lie at 0, so that offset means "where the reader stands".
  if (offset == 0) offset = static_cast<uint32_t>(reader->position());
  return PreviewSearch(*job, *reader, length, littleEndian != 0).walk(offset, 0);
}

int DRUVJ_ReadTiffInfo(DecInfo* job, StreamReader* reader, uint32_t length, void* unused) {
  constexpr const char* kFunction = "DRUVJ_ReadTiffInfo";
  if (!job || !reader || length < kTiffHeaderSize) return kJpegLog.fail(0, kFunction, 19033);
  if (!reader->fill(2)) return kJpegLog.fail(static_cast<int>(Status::Error), kFunction, 19039);
  const size_t headerSize = reader->fill(kTiffHeaderSize) ? kTiffHeaderSize : 2;
  const auto header = TiffView::fromHeader({reader->data(), headerSize});
  if (!header) return kJpegLog.fail(0, kFunction, 19051);
  if (!header->hasMagic()) return kJpegLog.fail(0, kFunction, 19065);
  const uint32_t first = header->firstIfdOffset();
  if (first == 0 || first >= length) return kJpegLog.fail(0, kFunction, 19080);
  // The result is dropped: a valid header gives 1 whether or not a preview was found.
  DRUVJ_ReadTiffIFDInfo(job, reader, first, length, header->littleEndian(), unused);
  return 1;
}

}  // namespace nalvo
