// Which fields of an ExifInfo go into which directory, and where the directories lie.
#include "jpeg/encode/markers/exif_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <span>
#include <utility>

#include "jpeg/encode/markers/tiff_entries.h"

namespace nalvo::encode {
namespace {

constexpr uint8_t kTiffHeader[] = {'I', 'I', kTiffMagic, 0, kTiffHeaderSize, 0, 0, 0};
constexpr size_t kNextIfdOffsetSize = 4;

enum Tag : uint16_t {
  kGpsLatitudeRef = 0x0001,
  kGpsLatitude = 0x0002,
  kGpsLongitudeRef = 0x0003,
  kGpsLongitude = 0x0004,
  kGpsAltitudeRef = 0x0005,
  kGpsAltitude = 0x0006,
  kGpsTimeStamp = 0x0007,
  kGpsProcessingMethod = 0x001B,
  kImageWidth = 0x0100,
  kImageLength = 0x0101,
  kCompression = 0x0103,
  kMake = 0x010F,
  kModel = 0x0110,
  kOrientation = 0x0112,
  kXResolution = 0x011A,
  kYResolution = 0x011B,
  kResolutionUnit = 0x0128,
  kDateTime = 0x0132,
  kThumbnailOffset = 0x0201,
  kThumbnailLength = 0x0202,
  kYCbCrPositioning = 0x0213,
  kExposureTime = 0x829A,
  kFNumber = 0x829D,
  kExifDirectory = 0x8769,
  kGpsDirectory = 0x8825,
  kIsoSpeed = 0x8827,
  kFlash = 0x9209,
  kFocalLength = 0x920A,
  kWhiteBalance = 0xA403,
};

// Lists its entries first, so that its size is known before anything is written. Except for
// number(), each way of adding a field passes over one that holds nothing.
class Directory {
 public:
  void number(Tag tag, TiffType type, uint32_t value) { add({tag, type, 1, {value}, nullptr}); }

  void numberIfSet(Tag tag, TiffType type, uint32_t value) {
    if (value != 0) number(tag, type, value);
  }

  void text(Tag tag, TiffType type, const char* value) {
    if (value != nullptr) add({tag, type, std::strlen(value) + 1, {}, value});
  }

  void rationals(Tag tag, std::span<const ExifRational> values) {
    Field field = {tag, TiffType::Rational, values.size(), {}, nullptr};
    std::memcpy(field.numbers.data(), values.data(), values.size_bytes());
    if (field.numbers != Numbers{}) add(field);
  }

  void rational(Tag tag, const ExifRational& value) { rationals(tag, {&value, 1}); }

  // With its values.
  size_t size() const {
    size_t bytes = entryBytes();
    for (const Field& field : fields()) bytes += tiffDataBytes(field.type, field.count);
    return bytes;
  }

  void write(uint8_t* body, size_t offset, size_t nextDirectory = 0) const {
    uint8_t* entry = body + offset + kIfdCountSize;
    uint8_t* data = body + offset + entryBytes();
    __ruv_WriteSHORT_LE(body + offset, count_);
    for (const Field& field : fields()) entry = field.write(body, entry, &data);
    __ruv_WriteLONG_LE(entry, static_cast<uint32_t>(nextDirectory));
  }

 private:
  static constexpr size_t kMostFields = 10;  // those of the main directory
  using Numbers = std::array<uint32_t, 6>;   // up to three rationals

  struct Field {
    Tag tag;
    TiffType type;
    size_t count;
    Numbers numbers;
    const char* text;

    uint8_t* write(const uint8_t* body, uint8_t* entry, uint8_t** data) const {
      switch (type) {
        case TiffType::Byte:
          return __ruv_WriteBYTESTag(body, entry, data, tag, numbers.data(), 1);
        case TiffType::Ascii:
          return __ruv_WriteASCIITag(body, entry, data, tag, text);
        case TiffType::Short:
          return __ruv_WriteSHORTTag(body, entry, tag, numbers[0]);
        case TiffType::Long:
          return __ruv_WriteLONGTag(body, entry, tag, numbers[0]);
        case TiffType::Rational:
          return __ruv_WriteGPSInfoTag(body, entry, data, tag, numbers.data(), count);
        default:
          return __ruv_WriteUNDEFINEDTag(body, entry, data, tag, text, count);
      }
    }
  };

  void add(const Field& field) { fields_[count_++] = field; }
  std::span<const Field> fields() const { return {fields_.data(), count_}; }
  size_t entryBytes() const { return kIfdCountSize + count_ * kIfdEntrySize + kNextIfdOffsetSize; }

  std::array<Field, kMostFields> fields_;
  uint32_t count_ = 0;
};

using enum TiffType;

// Where each directory starts, in the order in which they lie; 0 for one that is absent.
struct Layout {
  size_t photo = 0;
  size_t gps = 0;
  size_t thumbnail = 0;
  size_t end = 0;
};

using DateTime = std::array<char, sizeof "YYYY:MM:DD HH:MM:SS">;
constexpr DateTime kUnknownTime = {"    :  :     :  :  "};

DateTime currentLocalTime() {
  const time_t now = std::time(nullptr);
  tm calendar{};
  DateTime text;
  const bool whole =
      localtime_r(&now, &calendar) != nullptr &&
      std::strftime(text.data(), text.size(), "%Y:%m:%d %H:%M:%S", &calendar) == text.size() - 1;
  return whole ? text : kUnknownTime;
}

Directory mainDirectory(const ExifInfo& exif, const DateTime& time, const Layout& layout) {
  Directory directory;
  directory.text(kMake, Ascii, exif.make);
  directory.text(kModel, Ascii, exif.model);
  directory.numberIfSet(kOrientation, Short, exif.orientation);
  directory.rational(kXResolution, exif.xResolution);
  directory.rational(kYResolution, exif.yResolution);
  directory.numberIfSet(kResolutionUnit, Short, exif.resolutionUnit);
  if (exif.dateTimeOriginal != nullptr) directory.text(kDateTime, Ascii, time.data());
  directory.numberIfSet(kYCbCrPositioning, Short, exif.ycbcrPositioning);
  directory.number(kExifDirectory, Long, layout.photo);
  if (exif.gps != nullptr) directory.number(kGpsDirectory, Long, layout.gps);
  return directory;
}

Directory photoDirectory(const ExifInfo& exif) {
  Directory directory;
  directory.rational(kExposureTime, exif.exposureTime);
  directory.rational(kFNumber, exif.fNumber);
  directory.numberIfSet(kIsoSpeed, Short, exif.isoSpeed);
  directory.numberIfSet(kFlash, Short, exif.flash);
  directory.rational(kFocalLength, exif.focalLength);
  directory.number(kWhiteBalance, Short, exif.whiteBalance);
  return directory;
}

// The one of two one-letter texts that `letter` names, or null.
const char* hemisphere(char letter, const char* first, const char* second) {
  if (letter == *first) return first;
  return letter == *second ? second : nullptr;
}

Directory gpsDirectory(const GpsInfo& gps) {
  Directory directory;
  directory.text(kGpsLatitudeRef, Ascii, hemisphere(gps.latitudeRef[0], "N", "S"));
  directory.rationals(kGpsLatitude, gps.latitude);
  directory.text(kGpsLongitudeRef, Ascii, hemisphere(gps.longitudeRef[0], "E", "W"));
  directory.rationals(kGpsLongitude, gps.longitude);
  if (gps.altitudeRef <= 1) directory.number(kGpsAltitudeRef, Byte, gps.altitudeRef);
  directory.rational(kGpsAltitude, gps.altitude);
  directory.rationals(kGpsTimeStamp, gps.timeStamp);
  directory.text(kGpsProcessingMethod, Undefined, gps.processingMethod);
  return directory;
}

Directory thumbnailDirectory(const EmbeddedThumb& thumbnail, const Layout& layout) {
  Directory directory;
  directory.numberIfSet(kImageWidth, Short, thumbnail.width);
  directory.numberIfSet(kImageLength, Short, thumbnail.height);
  directory.numberIfSet(kCompression, Short, thumbnail.compression);
  directory.rational(kXResolution, thumbnail.xResolution);
  directory.rational(kYResolution, thumbnail.yResolution);
  directory.number(kThumbnailOffset, Long, layout.end);
  directory.numberIfSet(kThumbnailLength, Long, thumbnail.length);
  return directory;
}

// No size depends on an offset or on the time, so each directory is measured without them.
Layout layOut(const ExifInfo& exif) {
  Layout layout;
  layout.end = sizeof kTiffHeader;
  const auto append = [&layout](const Directory& directory) {
    return std::exchange(layout.end, layout.end + directory.size());
  };
  append(mainDirectory(exif, kUnknownTime, {}));
  layout.photo = append(photoDirectory(exif));
  if (exif.gps != nullptr) layout.gps = append(gpsDirectory(*exif.gps));
  if (exif.thumbnail.found) layout.thumbnail = append(thumbnailDirectory(exif.thumbnail, {}));
  return layout;
}

}  // namespace

size_t exifBodySize(const ExifInfo& exif) { return layOut(exif).end; }

uint32_t __ruv_CreateExif(uint8_t* body, const ExifInfo* exif) {
  const Layout layout = layOut(*exif);
  const DateTime time = exif->dateTimeOriginal != nullptr ? currentLocalTime() : kUnknownTime;
  std::ranges::copy(kTiffHeader, body);
  mainDirectory(*exif, time, layout).write(body, sizeof kTiffHeader, layout.thumbnail);
  photoDirectory(*exif).write(body, layout.photo);
  if (layout.gps != 0) gpsDirectory(*exif->gps).write(body, layout.gps);
  if (layout.thumbnail != 0) {
    thumbnailDirectory(exif->thumbnail, layout).write(body, layout.thumbnail);
  }
  return static_cast<uint32_t>(layout.end);
}

}  // namespace nalvo::encode
