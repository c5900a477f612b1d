// Finding the EXIF segment of a JPEG, and the life of an ExifInfo.
#include <string_view>

#include "core/exif/exif.h"
#include "core/log.h"
#include "core/marker_walker.h"

namespace nalvo {
namespace {

// Finds the EXIF segment of a JPEG and has DRUVJ_ReadExifInfo() read the TIFF block inside it.
// findAndRead() checks the SOI and walks the markers; each APP1 goes to readApp1(), which skips
// those with another identifier and passes a match to readTiffBlock(). One entry point skips the
// walk and takes a segment that is in memory already. An ExifInfoPtr owns the result until it is
// handed out, and DRUVJ_DestroyExifInfo() frees it with what it owns.
constexpr std::string_view kIdentifier("Exif\0\0", 6);
// The length is given above because a string_view made from the literal alone would stop at its
// first zero, after 4 characters.
constexpr int32_t kIdentifierSize = kIdentifier.size();

// What tells DRUVJ_GetExifInfo from its twin.
struct SegmentSearch {
  const char* function;
  const char* tooLongFormat;
  bool alwaysCopies;
  int siteShift;  // The twin's sites follow the same pattern, further on.

  int site(int number) const { return number + siteShift; }
  WalkStep fail(int number) const {
    return kJpegLog.fail(WalkStep::Failed, function, site(number));
  }

  template <typename... Values>
  WalkStep fail(const char* format, int number, Values... values) const {
    return kJpegLog.failPrinting(WalkStep::Failed, format, function, site(number),
                                 static_cast<int>(values)...);
  }
};

constexpr SegmentSearch kExifSearch{"DRUVJ_GetExifInfo", "[%s:%d, length : %d, diff : %d]", false,
                                    0};
constexpr SegmentSearch kTiffSearch{"DRUVJ_GetTiffInfo", "[%s:%d, length : %d,. diff : %d]", true,
                                    18806 - 18502};

// Leaves the reader empty, just behind the block.
WalkStep readTiffBlock(const SegmentSearch& search, StreamReader& reader, uint32_t size,
                       ExifInfo& exif) {
  constexpr const char* kSeekFormat = "[%s:%d, iTTIFPosition : %d]";
  IOHandle& io = *reader.io;
  // A memory source can lend its own bytes, which saves a copy, unless the search asks for one.
  const bool inPlace = isMemory(io) && !search.alwaysCopies;
  Buffer<uint8_t> copy;
  if (!inPlace && !copy.allocate(size)) return search.fail("[%s:%d, length : %d]", 18640, size);

  const int64_t start = reader.position();
  uint8_t* block = copy.data();
  uint32_t got = 0;
  if (inPlace) {
    // The reader may have read ahead, so the source is first put back to the start of the block.
    if (!reader.seek(start)) return search.fail(kSeekFormat, 18656, start);
    // `block` is still null in this case; the read gets its address so as to point it at the
    // source's memory.
    got = NALVODRUV_Read_IO2(&io, &block, size);
  } else {
    // Reading on from the window, without a seek, also serves a stream that cannot rewind.
    got = std::min<uint32_t>(reader.left, size);
    std::memcpy(block, reader.take(static_cast<int32_t>(got)), got);
    // The window may hold only part of the block; the rest comes straight from the source.
    got += readFully(io, block + got, size - got);
  }
  if (size == 0 || got != size) return search.fail(18671);
  const int64_t end = start + size;
  // Bytes left in the window lie behind the block and are about to be dropped, so the source must
  // go back to its end. With 100 bytes in the window and a block of 60, 40 would be lost.
  if (reader.left > 0 && !reader.seek(end)) return search.fail(kSeekFormat, 18656, end);
  // The reads above went past the reader, so its count is set by hand to the end of the block.
  reader.offset = 0;
  reader.total = static_cast<uint32_t>(end);
  return DRUVJ_ReadExifInfo(block, 0, size, &exif) ? WalkStep::Done : WalkStep::Failed;
}

WalkStep readApp1(const SegmentSearch& search, StreamReader& reader, ExifInfo& exif) {
  if (!reader.fill(kLengthFieldSize + kIdentifierSize)) return search.fail(18588);
  // The length field counts its own two bytes: 16 there means 14 more to come. Values of 0 and 1
  // make the size negative.
  const int32_t size = reader.takeBe16() - kLengthFieldSize;
  if (size < 0) return search.fail(18596);
  const int64_t remaining = reader.io->size - reader.position();
  // A source whose size is not positive skips this check. A segment that reaches exactly to the
  // end is refused too, as no marker could follow it: with 100 bytes left, 99 pass and 100 do not.
  if (reader.io->size > 0 && size >= remaining) {
    return search.fail(search.tooLongFormat, 18604, size, remaining);
  }
  // A segment too short for the identifier fails the search, while a longer one with another
  // identifier, such as XMP, is only skipped.
  if (size < kIdentifierSize) return search.fail(18610);
  if (!reader.startsWith(kIdentifier)) return nextIf(reader.skip(size));
  reader.take(kIdentifierSize);
  return readTiffBlock(search, reader, size - kIdentifierSize, exif);
}

// With a job, the walk ends at its cancel or end.
bool findAndRead(const SegmentSearch& search, StreamReader* reader, ExifInfo* exif,
                 const DecInfo* job = nullptr) {
  if (!reader || !exif || !reader->fill(2)) {
    return kJpegLog.fail(false, search.function, search.site(18502));
  }
  if (!reader->startsWith("\xFF\xD8")) {
    search.fail("[%s:%d, [0] : %d, [1] : %d]", 18508, reader->data()[0], reader->data()[1]);
    return false;
  }
  reader->take(2);

  const auto skip = [&](int site) {
    return nextIf(
        skipSegment(*reader, {.function = search.function, .badLength = search.site(site)}));
  };
  const auto handle = [&](Marker marker) {
    if (marker == Marker::App1) return readApp1(search, *reader, *exif);
    if (marker == Marker::Eoi) return WalkStep::Failed;  // What follows is another file.
    // Tables, frames and scan headers do not end the search, so EXIF data behind them is still
    // found.
    if (isFrameMarker(marker) || isTableMarker(marker) || marker == Marker::Sos) return skip(18575);
    return isAncillaryMarker(marker) ? skip(18758) : WalkStep::Next;
  };
  return walkMarkers(*reader, {search.function, search.site(18539), search.site(18549)}, handle,
                     job) == Status::Ok;
}

// The record changes owner here so that DRUVJ_DestroyExifInfo() also frees its members when a
// later step fails.
ExifInfoPtr newExifInfo() { return ExifInfoPtr(allocateRecord<ExifInfo>().release()); }

// Reads the EXIF of the job's JPEG; the walk ends at the cancel or end of `decoding`, if any.
ExifInfo* createExifInfo(DecInfo* job, const DecInfo* decoding) {
  const auto fail = [](int site) { return kJpegLog.fail(nullptr, "DRUVJ_CreatExifInfo", site); };
  if (!job || !job->io) return fail(4777);
  ExifInfoPtr exif = newExifInfo();
  if (!exif) return fail(4784);
  ScopedReader reader;
  if (!reader.open(*job->io)) return fail(4807);
  // The JPEG may start further on in the source, and earlier reads may have left the source
  // anywhere.
  if (!reader.seek(job->header.jpegStart)) return fail(4818);
  if (!findAndRead(kExifSearch, &reader, exif.get(), decoding)) return fail(4829);
  return exif.release();
}

}  // namespace

int DRUVJ_GetExifInfo(StreamReader* reader, ExifInfo* exif) {
  return findAndRead(kExifSearch, reader, exif);
}
int DRUVJ_GetTiffInfo(StreamReader* reader, ExifInfo* exif) {
  return findAndRead(kTiffSearch, reader, exif);
}

// The job is passed twice: as the source, and as the decode whose cancel stops the walk.
ExifInfoPtr readExifForDecode(DecInfo& job) { return ExifInfoPtr(createExifInfo(&job, &job)); }

// Without a decode to ask, a cancel of the job does not stop this walk.
NALVO_EXPORT ExifInfo* DRUVJ_CreatExifInfo(DecInfo* job) { return createExifInfo(job, nullptr); }

NALVO_EXPORT ExifInfo* DRUVJ_CreatExifInfoUseExifBuffer(const uint8_t* segment, int32_t length) {
  constexpr int32_t kMarkerSize = 2;
  constexpr int32_t kBlockStart = kMarkerSize + kLengthFieldSize + kIdentifierSize;
  if (!segment || length < kBlockStart) return nullptr;
  if (segment[0] != kMarkerPrefix || Marker{segment[1]} != Marker::App1) return nullptr;
  // The length field does not count the marker: a length of 32 ends the segment at 34, and the
  // block is the 24 bytes from 10 on. Bytes behind that end are ignored.
  const int32_t end = kMarkerSize + loadBe16(segment + kMarkerSize);
  if (end < kBlockStart || end > length) return nullptr;
  const uint8_t* identifier = segment + kMarkerSize + kLengthFieldSize;
  if (std::memcmp(identifier, kIdentifier.data(), kIdentifierSize) != 0) return nullptr;

  ExifInfoPtr exif = newExifInfo();
  if (!exif) return kJpegLog.fail(nullptr, "DRUVJ_CreatExifInfoUseExifBuffer", 4870);
  return DRUVJ_ReadExifInfo(segment + kBlockStart, 0, end - kBlockStart, exif.get())
             ? exif.release()
             : nullptr;
}

NALVO_EXPORT int DRUVJ_DestroyExifInfo(ExifInfo* exif) {
  if (!exif) return kJpegLog.fail(0, "DRUVJ_DestroyExifInfo", 4891);
  // These two hang from the GPS record, which the loop below frees, so they go first.
  if (exif->gps) {
    NALVODRUV_OsFree(exif->gps->mapDatum);
    NALVODRUV_OsFree(exif->gps->processingMethod);
  }
  // The list copies the pointers before the first is freed, so the record can stand in it beside
  // its own members.
  for (void* block : std::initializer_list<void*>{
           exif->make, exif->model, exif->software, exif->copyright, exif->exifVersion,
           exif->dateTimeOriginal, exif->dateTimeDigitized, exif->gps, exif}) {
    NALVODRUV_OsFree(block);
  }
  return 1;
}

int DRUVJ_DecodeUncompressThumbnail() { return 1; }

}  // namespace nalvo
