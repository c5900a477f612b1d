// The directories inside an EXIF block: one loop over entries, and a tag table for each directory.
#include <algorithm>
#include <concepts>
#include <optional>

#include "core/exif/exif.h"
#include "core/log.h"

namespace nalvo {
namespace {

using enum TiffType;

// Reads the directories of a TIFF block and stores the tags it knows in an ExifInfo or a GpsInfo.
// walkDirectory() checks a directory's bounds and passes each entry that readField() accepts to a
// visitor. For the Exif and GPS directories that visitor is readTags(), which looks the entry up
// in a rule table and stores it through the assign() overload for the member's type. The overloads
// check no bounds themselves: they rely on readField() and on the count in the rule.
constexpr uint16_t kOrientationTag = 274;
// Stands in a rule for a count that is not checked, so such a rule also accepts an entry with no
// values at all.
constexpr uint32_t kAnyCount = 0;

TiffView viewOf(const uint8_t* block, uint32_t length, int littleEndian) {
  // A null block becomes an empty view, so the bounds checks refuse it before anything is read.
  return {{block, block ? length : 0}, littleEndian != 0};
}

int outsideBlockSite(uint32_t valueSize) {
  // Sizes other than 1, 2 and 4, such as the 8 bytes of a rational, take the last site.
  return valueSize == 1 ? 20521 : valueSize == 2 ? 20548 : valueSize == 4 ? 20573 : 20591;
}

std::optional<ExifField> readField(const TiffView& tiff, uint32_t offset) {
  constexpr const char* kFunction = "DRUVJ_ReadExifField";
  if (!tiff.holds(offset, kIfdEntrySize)) return std::nullopt;
  ExifField field{tiff.u16(offset), TiffType{tiff.u16(offset + 2)}, tiff.u32(offset + 4), 0, 0};
  const uint32_t valueSize = tiffTypeSize(field.type);
  if (valueSize == 0) return std::nullopt;
  // Two 16-bit values fill the four value bytes of the entry itself, and `value` can hold only one
  // number or an offset. Without this line the pair would be taken for an offset further down.
  if (valueSize == 2 && field.count == 2) return kJpegLog.fail(std::nullopt, kFunction, 20537);

  // In 32 bits, 0x20000000 values of 8 bytes would wrap to 0 and pass the bounds check; in 64 bits
  // they come to 4 GiB and fail it.
  const uint64_t size = uint64_t{field.count} * valueSize;
  const uint32_t inEntry = offset + kIfdValueOffset;
  field.size = static_cast<uint32_t>(size);
  if (valueSize == 1 && size <= 4) {
    // Up to four bytes lie in the entry, yet `value` is still an offset, that of the entry's own
    // value bytes, so that assign() reads them like bytes stored elsewhere. For an entry at 10 it
    // is 18.
    field.value = inEntry;
  } else if (field.count == 1 && size <= 4) {
    // A 16-bit number stands in the first two of the four bytes. Read as 32 bits in a big-endian
    // block, 6 would come out as 0x00060000.
    field.value = valueSize == 2 ? tiff.u16(inEntry) : tiff.u32(inEntry);
  } else {
    field.value = tiff.u32(inEntry);
    // The whole run of values is checked here, so later reads within `size` need no check of their
    // own.
    if (!tiff.holds(field.value, size)) {
      return kJpegLog.failPrinting(
          std::nullopt, "[%s:%d, exifLength : %d, uValueOffset : %d, size : %d]", kFunction,
          outsideBlockSite(valueSize), static_cast<int>(tiff.size()), field.value, field.size);
    }
  }
  return field;
}

// Where a directory's reader logs that a part of it lies outside the block.
struct DirectoryLog {
  const char* function;
  int countSite, entriesSite, nextSite;  // the last is 0 when the next directory is of no interest
  bool withNumbers = false;

  // Both log functions return 0, which callers take as having no next directory.
  uint32_t countOutside(uint32_t length, uint32_t offset) const {
    if (!withNumbers) return kJpegLog.fail(0, function, countSite);
    return kJpegLog.failPrinting(0, "[%s:%d, length : %d, cBufferCount : %d]", function, countSite,
                                 length, offset);
  }

  uint32_t entriesOutside(uint32_t length, uint32_t offset, uint32_t count) const {
    if (!withNumbers) return kJpegLog.fail(0, function, entriesSite);
    return kJpegLog.failPrinting(0, "[%s:%d, numField: %d, cBufferCount : %d, length : %d]",
                                 function, entriesSite, count, offset, length);
  }
};

// Calls `visit(field)` for each sound entry until it returns false. Returns the next directory's
// offset, or 0.
template <typename Visitor>
uint32_t walkDirectory(const TiffView& tiff, uint32_t offset, const DirectoryLog& log,
                       Visitor visit) {
  if (!tiff.holds(offset, kIfdCountSize)) return log.countOutside(tiff.size(), offset);
  const uint32_t count = tiff.u16(offset);
  offset += kIfdCountSize;
  // One check covers the whole table. The count has 16 bits, so the product is at most 65535 * 12
  // = 786420 and cannot overflow.
  if (!tiff.holds(offset, count * kIfdEntrySize)) {
    return log.entriesOutside(tiff.size(), offset, count);
  }
  for (uint32_t i = 0; i < count; ++i, offset += kIfdEntrySize) {
    const auto field = readField(tiff, offset);
    // An entry that readField() refuses is skipped and the walk goes on; only the visitor can end
    // it early, and then no next directory is reported.
    if (field && !visit(*field)) return 0;
  }
  // The loop leaves `offset` just behind the last entry, where the next directory's offset stands:
  // a directory at 8 with 2 entries has it at 8 + 2 + 24 = 34.
  if (log.nextSite != 0 && !tiff.holds(offset, 4)) {
    return kJpegLog.fail(0, log.function, log.nextSite);
  }
  return tiff.u32(offset);
}

// Copying an entry's values into a field of each type. Only the owned copy can fail.

bool assign(uint32_t& number, const TiffView& tiff, const ExifField& field) {
  // A single number is in `value` already. With several, `value` is their offset and the first is
  // read as 16 bits, which suits the one rule that lets this happen, a Short with any count. With
  // none, the member keeps what it had.
  if (field.count > 0) number = field.count == 1 ? field.value : tiff.u16(field.value);
  return true;
}

bool assign(uint8_t& byte, const TiffView& tiff, const ExifField& field) {
  // `value` is an offset here even for a single byte, because readField() never puts a byte's own
  // value there.
  byte = tiff.u8(field.value);
  return true;
}

template <typename T>
concept Fraction = std::same_as<T, ExifRational> || std::same_as<T, ExifSignedRational>;

template <typename T>
concept Character = std::same_as<T, char> || std::same_as<T, uint8_t>;

bool assign(Fraction auto& rational, const TiffView& tiff, const ExifField& field) {
  rational.numerator = tiff.u32(field.value);
  rational.denominator = tiff.u32(field.value + 4);
  return true;
}

// The field is taken by value, since its offset moves on by 8 bytes for each rational. The rules
// that lead here demand a count of 3, so all 24 bytes have been checked.
bool assign(ExifRational (&rationals)[3], const TiffView& tiff, ExifField field) {
  for (ExifRational& rational : rationals) {
    assign(rational, tiff, field);
    field.value += tiffTypeSize(Rational);
  }
  return true;
}

template <Character T, size_t kSize>
bool assign(T (&array)[kSize], const TiffView& tiff, const ExifField& field) {
  // Copies as many bytes as the array has, whatever the entry's count, so a rule's count must not
  // be smaller than its member's array.
  for (size_t i = 0; i < kSize; ++i) array[i] = static_cast<T>(tiff.u8(field.value + i));
  // Text that fills the array without a terminator loses its last character to one; other types
  // keep all their bytes.
  if (field.type == Ascii) array[kSize - 1] = 0;
  return true;
}

template <Character T>
bool assign(T*& owned, const TiffView& tiff, const ExifField& field) {
  const auto bytes = tiff.bytes(field.value, field.size);
  Buffer<T> copy;
  // The extra zero byte ends text that has no terminator, and makes an entry without values an
  // empty string.
  if (!copy.allocateZeroed(bytes.size() + 1)) return false;
  std::copy(bytes.begin(), bytes.end(), copy.data());
  // When a tag is repeated, the later copy replaces the earlier one, which is freed here. A failed
  // allocation has returned above and leaves the old copy in place.
  NALVODRUV_OsFree(std::exchange(owned, copy.release()));
  return true;
}

template <typename Record>
struct TagRule {
  uint16_t tag;
  TiffType type;
  uint32_t count;
  bool (*store)(Record&, const TiffView&, const ExifField&);
  // Matters only for members that own a copy, as storing into the others cannot fail.
  int noMemorySite = 0;
  const char* noMemoryFormat = "[%s:%d]";
};

template <auto member>
constexpr auto kInto = [](auto& record, const TiffView& tiff, const ExifField& field) {
  return assign(record.*member, tiff, field);
};

// A tag that may come in two types, such as 40962, has a rule for each. An entry whose type or
// count fits no rule is ignored.
constexpr TagRule<ExifInfo> kExifTags[] = {
    {33434, Rational, 1, kInto<&ExifInfo::exposureTime>},
    {33437, Rational, 1, kInto<&ExifInfo::fNumber>},
    {34855, Short, kAnyCount, kInto<&ExifInfo::isoSpeed>},
    {36864, Undefined, 4, kInto<&ExifInfo::exifVersion>, 20062},
    {36867, Ascii, 20, kInto<&ExifInfo::dateTimeOriginal>, 20081},
    {36868, Ascii, 20, kInto<&ExifInfo::dateTimeDigitized>, 20101},
    {37377, SignedRational, 1, kInto<&ExifInfo::shutterSpeed>},
    {37380, SignedRational, 1, kInto<&ExifInfo::exposureBias>},
    {37385, Short, 1, kInto<&ExifInfo::flash>},
    {37386, Rational, 1, kInto<&ExifInfo::focalLength>},
    {40961, Short, 1, kInto<&ExifInfo::colorSpace>},
    {40962, Short, 1, kInto<&ExifInfo::pixelXDimension>},
    {40962, Long, 1, kInto<&ExifInfo::pixelXDimension>},
    {40963, Short, 1, kInto<&ExifInfo::pixelYDimension>},
    {40963, Long, 1, kInto<&ExifInfo::pixelYDimension>},
    {41986, Short, 1, kInto<&ExifInfo::exposureMode>},
    {41987, Short, 1, kInto<&ExifInfo::whiteBalance>},
    {41988, Rational, 1, kInto<&ExifInfo::digitalZoomRatio>},
};

constexpr TagRule<GpsInfo> kGpsTags[] = {
    {0, Byte, 4, kInto<&GpsInfo::version>},
    {1, Ascii, 2, kInto<&GpsInfo::latitudeRef>},
    {2, Rational, 3, kInto<&GpsInfo::latitude>},
    {3, Ascii, 2, kInto<&GpsInfo::longitudeRef>},
    {4, Rational, 3, kInto<&GpsInfo::longitude>},
    {5, Byte, 1, kInto<&GpsInfo::altitudeRef>},
    {6, Rational, 1, kInto<&GpsInfo::altitude>},
    {7, Rational, 3, kInto<&GpsInfo::timeStamp>},
    {18, Ascii, kAnyCount, kInto<&GpsInfo::mapDatum>, 20422, "[%s:%d, size : %d]"},
    {27, Undefined, kAnyCount, kInto<&GpsInfo::processingMethod>, 20441},
    {29, Ascii, 11, kInto<&GpsInfo::dateStamp>},
};

template <typename Record, size_t kRuleCount>
uint32_t readTags(const TiffView& tiff, uint32_t offset, const DirectoryLog& log,
                  const TagRule<Record> (&rules)[kRuleCount], Record* record) {
  if (!record) return 0;
  return walkDirectory(tiff, offset, log, [&](const ExifField& field) {
    for (const TagRule<Record>& rule : rules) {
      if (rule.tag != field.tag || rule.type != field.type) continue;
      if (rule.count != kAnyCount && rule.count != field.count) continue;
      // A failed store returns false, which ends the walk. The size is passed for every format,
      // though the default one does not print it.
      return rule.store(*record, tiff, field) ||
             kJpegLog.failPrinting(false, rule.noMemoryFormat, log.function, rule.noMemorySite,
                                   field.size);
    }
    return true;
  });
}

}  // namespace

int DRUVJ_ReadExifField(const uint8_t* block, uint32_t offset, uint32_t length, int littleEndian,
                        ExifField* field) {
  const auto found = readField(viewOf(block, length, littleEndian), offset);
  if (!found || !field) return 0;
  *field = *found;
  return 1;
}

uint32_t DRUVJ_Read0thIFDInfo(const uint8_t* block, uint32_t offset, uint32_t length,
                              int littleEndian, ExifInfo* exif) {
  if (!exif) return 0;
  const auto takeOrientation = [&](const ExifField& field) {
    // Both conditions on type and count matter: they make sure that `value` holds the number
    // itself and not an offset.
    if (field.tag == kOrientationTag && field.type == Short && field.count == 1) {
      exif->orientation = field.value;
      exif->littleEndian = littleEndian;
    }
    return true;
  };
  return walkDirectory(viewOf(block, length, littleEndian), offset,
                       {"DRUVJ_Read0thIFDInfo", 19736, 19749, 19982}, takeOrientation);
}

uint32_t DRUVJ_ReadExifIFDInfo(const uint8_t* block, uint32_t offset, uint32_t length,
                               int littleEndian, ExifInfo* exif) {
  return readTags(viewOf(block, length, littleEndian), offset,
                  {"DRUVJ_ReadExifIFDInfo", 20010, 20023, 20240}, kExifTags, exif);
}

uint32_t DRUVJ_ReadGpsIFDInfo(const uint8_t* block, uint32_t offset, uint32_t length,
                              int littleEndian, GpsInfo* gps) {
  return readTags(viewOf(block, length, littleEndian), offset,
                  {"DRUVJ_ReadGpsIFDInfo", 20268, 20281, 20465, true}, kGpsTags, gps);
}

int DRUVJ_ReadExifInfo(const uint8_t* block, uint32_t /*unused*/, uint32_t length, ExifInfo* exif) {
  constexpr const char* kFunction = "DRUVJ_ReadExifInfo";
  // Returns 0 for a bad header only. Of the first directory's entries just the orientation is
  // kept, along with the byte order, and damage in either directory still gives 1.
  if (!block || !exif || length < kTiffHeaderSize) return kJpegLog.fail(0, kFunction, 19497);
  const auto tiff = TiffView::fromHeader({block, length});
  if (!tiff) return kJpegLog.fail(0, kFunction, 19509);
  if (!tiff->hasMagic()) return kJpegLog.fail(0, kFunction, 19523);
  if (tiff->firstIfdOffset() >= length) return kJpegLog.fail(0, kFunction, 19538);

  // The second directory describes the thumbnail. Damage there is logged but spoils nothing.
  const uint32_t second =
      DRUVJ_Read0thIFDInfo(block, tiff->firstIfdOffset(), length, tiff->littleEndian(), exif);
  if (second == 0) return kJpegLog.fail(1, kFunction, 19546);
  if (second >= length) return kJpegLog.fail(1, kFunction, 19551);
  // The visitor keeps nothing; the walk serves to log what lies outside the block.
  walkDirectory(*tiff, second, {kFunction, 19557, 19571, 0}, [](const ExifField&) { return true; });
  exif->thumbnail = {};
  return 1;
}

}  // namespace nalvo
