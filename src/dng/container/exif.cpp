// Which tags the EXIF model takes from each directory, and how it completes them.
#include "dng/container/exif.h"

#include <algorithm>
#include <charconv>

#include "dng/container/field_table.h"
#include "dng/container/text_tags.h"

namespace nalvo::dng {
namespace {

using Exif = NalvoDngExif;

// Counts the entry as taken whatever text comes out, even an empty one.
bool readEncodedText(const Field& field, std::string& text) {
  ParseEncodedStringTag(field.stream, field.entry.count, text);
  return true;
}

// These two do not look at the entry's type.
bool readByte(const Field& field, uint32_t& value) {
  value = field.stream.get_NMUINT8();
  return true;
}

bool readShort(const Field& field, uint32_t& value) {
  value = field.stream.get_NMUINT16();
  return true;
}

// Cameras write a length or f-number that they do not know as zero.
bool readUnlessZero(const Field& field, NalvoDngUrational& value) {
  // A zero such as 0/10 is replaced by a default rational, so later code does not have to tell a
  // written zero from a missing value.
  field.read(value);
  if (value.getReal64() <= 0.0) value = {};
  return true;
}

// The values are judged one by one. For 24/1, 70/1, 0/1, 0/1 the two focal lengths stay and the
// two unknown f-numbers become default rationals.
bool readLensInfo(const Field& field, LensInfo& info) {
  if (!field.read(info)) return false;
  for (NalvoDngUrational& value : info) {
    if (value.numerator == 0) value = {};
  }
  return true;
}

// Parses into a local value, so a text that is refused leaves the stored date alone. A blank or
// zero date is accepted: its info is then invalid, but its position is still recorded.
bool readDate(const Field& field, StoredDate& date) {
  NalvoDngDateTime value;
  if (!ParseDateTimeTag(field.stream, field.entry, value)) return false;
  date.info.dateOnly = false;
  date.info.dateTime = value;
  date.storage = {field.entry.position, NalvoDngDateTimeFormat::ExifText};
  return true;
}

// Sets the fraction alone, and readDate does not touch it, so the two tags may come in either
// order. They can even stand in different directories: DateTime is an IFD0 tag and SubsecTime an
// EXIF one.
bool readSubseconds(const Field& field, StoredDate& date) {
  return field.read(date.info.subseconds);
}

// The tag gives whole hours, first for DateTimeOriginal and then, if there is a second value, for
// DateTime. An offset of -5 is stored as -300 minutes. With a single value, the zone of DateTime
// is left unchanged.
bool readTimeZones(const Field& field, Exif& exif) {
  const auto nextMinutes = [&] { return saturate<int32_t>(field.nextSigned() * 60.0); };
  exif.dateTimeOriginal.info.timeZoneMinutes = nextMinutes();
  if (field.entry.count >= 2) exif.dateTime.info.timeZoneMinutes = nextMinutes();
  return true;
}

// One tag holds two texts, the photographer's notice and then the editor's, so a plain text rule
// in the table would not do.
bool readCopyright(const Field& field, Exif& exif) {
  ParseDualStringTag(field.stream, field.entry.count, exif.copyright, exif.editorCopyright);
  return true;
}

// The tag occurs both as text and as a ratio. Each form has its own field, and the entry's type
// decides which one is filled.
bool readBatteryLevel(const Field& field, Exif& exif) {
  return field.entry.type == TagType::Ascii ? field.read(exif.batteryLevelText)
                                            : field.read(exif.batteryLevelRatio);
}

// ExposureTime in seconds and ShutterSpeedValue in APEX units describe the same quantity, as
// FNumber and ApertureValue do. All four go through `exposure` instead of having fields here.
bool readExposureTime(const Field& field, Exif& exif) {
  exif.exposure.setExposureTime(field.nextUrational().getReal64(), true);
  return true;
}

bool readFNumber(const Field& field, Exif& exif) {
  exif.exposure.setFNumber(field.nextUrational().getReal64());
  return true;
}

// Signed, because the APEX value is negative for exposures longer than a second: -1 stands for 2
// seconds.
bool readShutterSpeedValue(const Field& field, Exif& exif) {
  exif.exposure.setShutterSpeedValue(field.nextSrational().getReal64());
  return true;
}

// Also an APEX value, from which the f-number is the square root of two raised to it: 4 stands for
// f/4.
bool readApertureValue(const Field& field, Exif& exif) {
  exif.exposure.setApertureValue(field.nextUrational().getReal64());
  return true;
}

bool readIsoSpeedRatings(const Field& field, Exif& exif) {
  return field.readFirst(exif.isoSpeedRatings);
}

// One read serves both fields. A second call to nextUrational would go on to the bytes behind the
// value.
bool readSubjectDistance(const Field& field, Exif& exif) {
  exif.subjectDistance = exif.approxFocusDistance = field.nextUrational();
  return true;
}

// A point, a circle or a rectangle.
bool readSubjectArea(const Field& field, Exif& exif) {
  // Two values give a point, three a center and a diameter, four a center with width and height.
  // The count is stored because it alone tells which of these subjectArea holds. SubjectLocation,
  // a point, uses this reader too.
  if (!CheckTagCount(field.entry, 2, 4)) return false;
  exif.subjectAreaCount = field.entry.count;
  return field.readFirst(exif.subjectArea);
}

bool readCfaPattern(const Field& field, Exif& exif) {
  constexpr uint32_t kHeaderSize = 4;
  // The header must be there, with at least one pattern byte behind it, before the sizes are read.
  if (field.entry.count <= kHeaderSize) return false;
  const uint32_t cols = field.stream.get_NMUINT16();
  const uint32_t rows = field.stream.get_NMUINT16();
  const PatternSize size{rows, cols};
  // The count has to match exactly: a pattern of 2 by 2 takes 4 + 2 * 2 = 8 bytes. Nothing is
  // stored until the size has passed, so a bad entry leaves an earlier pattern whole.
  if (!size.isValid() || field.entry.count != kHeaderSize + rows * cols) return false;
  exif.cfaRepeat = size;
  // The bytes run down one column after the other. In a 2 by 2 pattern the second byte goes to
  // cfaPattern[1][0], not to cfaPattern[0][1].
  for (uint32_t col = 0; col < cols; ++col) {
    for (uint32_t row = 0; row < rows; ++row) {
      exif.cfaPattern[row][col] = field.stream.get_NMUINT8();
    }
  }
  return true;
}

// Fills a local digest and assigns it only when all digits have been read, so a bad text never
// leaves a half-written one. The table asks for 33 characters, which are 32 digits and the closing
// NUL.
bool readHexDigest(const Field& field, NalvoDngFingerPrint& digest) {
  std::string digits;
  field.read(digits);
  NalvoDngFingerPrint parsed;
  if (digits.size() != 2 * parsed.bytes.size()) return false;
  const char* pair = digits.data();
  for (uint8_t& byte : parsed.bytes) {
    // from_chars stops at the first character that is no hex digit, so both must be used up: "7F"
    // gives 127, while "7G" stops after one and is refused.
    if (std::from_chars(pair, pair + 2, byte, 16).ptr != pair + 2) return false;
    pair += 2;
  }
  digest = parsed;
  return true;
}

// The flag is raised only for a name with text in it, so an empty tag does not claim to have
// supplied the lens name.
bool readLensModel(const Field& field, Exif& exif) {
  field.read(exif.lensModel);
  if (!exif.lensModel.empty()) exif.lensNameWasReadFromExif = true;
  return true;
}

// Both serial number tags here, and BodySerialNumber in kExifRules, fill the same field.
constexpr FieldRule<Exif> kIfd0Rules[] = {
    {Tag::ImageDescription, into<&Exif::imageDescription>},
    {Tag::Make, into<&Exif::make>},
    {Tag::Model, into<&Exif::model>},
    {Tag::Software, into<&Exif::software>},
    {Tag::DateTime, into<&Exif::dateTime, readDate>},
    {Tag::Artist, into<&Exif::artist>},
    {Tag::Copyright, readCopyright},
    {Tag::TiffEpStandardId, into<&Exif::tiffEpStandardId, readPackedBytes>},
    {Tag::KodakCameraSerialNumber, into<&Exif::cameraSerialNumber>},
    {Tag::CameraSerialNumber, into<&Exif::cameraSerialNumber>},
    {Tag::LensInfo, into<&Exif::lensInfo, readLensInfo>},
};

// TIFF/EP has its own numbers for these tags. They fill the same fields as their counterparts in
// kExifRules.
constexpr FieldRule<Exif> kMainImageRules[] = {
    {Tag::EpFocalPlaneXResolution, into<&Exif::focalPlaneXResolution>},
    {Tag::EpFocalPlaneYResolution, into<&Exif::focalPlaneYResolution>},
    {Tag::EpFocalPlaneResolutionUnit, into<&Exif::focalPlaneResolutionUnit>},
    {Tag::EpSensingMethod, into<&Exif::sensingMethod>},
};

// parseTag also tries these rules on IFD0, where TIFF/EP files keep such tags, so a rule added
// here takes effect in both directories.
constexpr FieldRule<Exif> kExifRules[] = {
    {Tag::UserComment, into<&Exif::userComment, readEncodedText>},
    {Tag::DateTimeOriginal, into<&Exif::dateTimeOriginal, readDate>},
    {Tag::DateTimeDigitized, into<&Exif::dateTimeDigitized, readDate>},
    {Tag::SubsecTime, into<&Exif::dateTime, readSubseconds>},
    {Tag::SubsecTimeOriginal, into<&Exif::dateTimeOriginal, readSubseconds>},
    {Tag::SubsecTimeDigitized, into<&Exif::dateTimeDigitized, readSubseconds>},
    {Tag::TimeZoneOffset, readTimeZones},
    {Tag::ImageNumber, into<&Exif::imageNumber>},
    {Tag::ImageUniqueId, into<&Exif::imageUniqueId, readHexDigest>, {TagType::Ascii, 33}},
    {Tag::ExifVersion, into<&Exif::exifVersion, readPackedBytes>},
    {Tag::FlashPixVersion, into<&Exif::flashPixVersion, readPackedBytes>},

    {Tag::BodySerialNumber, into<&Exif::cameraSerialNumber>},
    {Tag::CameraOwnerName, into<&Exif::ownerName>},
    {Tag::BatteryLevel, readBatteryLevel},
    {Tag::LensSpecification, into<&Exif::lensInfo, readLensInfo>},
    {Tag::LensMake, into<&Exif::lensMake>},
    {Tag::LensModel, readLensModel},
    {Tag::LensSerialNumber, into<&Exif::lensSerialNumber>},
    {Tag::MaxApertureValue, into<&Exif::maxApertureValue>},
    {Tag::FocalLength, into<&Exif::focalLength, readUnlessZero>},
    {Tag::FocalLengthIn35mmFilm, into<&Exif::focalLengthIn35mmFilm>},
    {Tag::DigitalZoomRatio, into<&Exif::digitalZoomRatio>},

    {Tag::ExposureTime, readExposureTime},
    {Tag::FNumber, readFNumber},
    {Tag::ShutterSpeedValue, readShutterSpeedValue},
    {Tag::ApertureValue, readApertureValue},
    {Tag::BrightnessValue, into<&Exif::brightnessValue>},
    {Tag::ExposureBiasValue, into<&Exif::exposureBiasValue>},
    {Tag::ExposureProgram, into<&Exif::exposureProgram>},
    {Tag::ExposureMode, into<&Exif::exposureMode>},
    {Tag::MeteringMode, into<&Exif::meteringMode>},
    {Tag::LightSource, into<&Exif::lightSource>},
    {Tag::Flash, into<&Exif::flash>},
    {Tag::SelfTimerMode, into<&Exif::selfTimerMode>},

    {Tag::IsoSpeedRatings, readIsoSpeedRatings},
    {Tag::SensitivityType, into<&Exif::sensitivityType, readShort>},
    {Tag::StandardOutputSensitivity, into<&Exif::standardOutputSensitivity>},
    {Tag::RecommendedExposureIndex, into<&Exif::recommendedExposureIndex>},
    {Tag::IsoSpeed, into<&Exif::isoSpeed>},
    {Tag::IsoSpeedLatitudeYyy, into<&Exif::isoSpeedLatitudeYyy>},
    {Tag::IsoSpeedLatitudeZzz, into<&Exif::isoSpeedLatitudeZzz>},
    {Tag::ExposureIndex, into<&Exif::exposureIndex>},
    {Tag::EpExposureIndex, into<&Exif::exposureIndex>},

    {Tag::SubjectDistance, readSubjectDistance},
    {Tag::SubjectDistanceRange, into<&Exif::subjectDistanceRange>},
    {Tag::SubjectArea, readSubjectArea},
    {Tag::SubjectLocation, readSubjectArea},
    {Tag::SceneType, into<&Exif::sceneType, readByte>},
    {Tag::SceneCaptureType, into<&Exif::sceneCaptureType>},

    {Tag::SensingMethod, into<&Exif::sensingMethod>},
    {Tag::FileSource, into<&Exif::fileSource, readByte>},
    {Tag::FocalPlaneXResolution, into<&Exif::focalPlaneXResolution>},
    {Tag::FocalPlaneYResolution, into<&Exif::focalPlaneYResolution>},
    {Tag::FocalPlaneResolutionUnit, into<&Exif::focalPlaneResolutionUnit>},
    {Tag::ExifCfaPattern, readCfaPattern},

    {Tag::ColorSpace, into<&Exif::colorSpace>},
    {Tag::Gamma, into<&Exif::gamma>},
    {Tag::CustomRendered, into<&Exif::customRendered>},
    {Tag::WhiteBalance, into<&Exif::whiteBalance>},
    {Tag::GainControl, into<&Exif::gainControl>},
    {Tag::Contrast, into<&Exif::contrast>},
    {Tag::Saturation, into<&Exif::saturation>},
    {Tag::Sharpness, into<&Exif::sharpness>},
    {Tag::ComponentsConfiguration, into<&Exif::componentsConfiguration, readPackedBytes>},
    {Tag::CompressedBitsPerPixel, into<&Exif::compressedBitsPerPixel>},
    {Tag::PixelXDimension, into<&Exif::pixelXDimension>},
    {Tag::PixelYDimension, into<&Exif::pixelYDimension>},
};

// Holds degrees, minutes and seconds, or hours, minutes and seconds for GpsTimeStamp. The type is
// checked here because two types will do, while an Expect such as kRational names one.
bool readSexagesimal(const Field& field, Sexagesimal& value) {
  return CheckTagType(field.entry, TagType::Rational, TagType::SRational) && field.read(value);
}

constexpr Expect kText{TagType::Ascii};
constexpr Expect kRational{TagType::Rational};
constexpr Expect kBytes{TagType::Undefined};

constexpr FieldRule<GpsInfo> kGpsRules[] = {
    {Tag::GpsVersionId, into<&GpsInfo::versionId, readPackedBytes>},
    {Tag::GpsLatitudeRef, into<&GpsInfo::latitudeRef>, kText},
    {Tag::GpsLatitude, into<&GpsInfo::latitude, readSexagesimal>},
    {Tag::GpsLongitudeRef, into<&GpsInfo::longitudeRef>, kText},
    {Tag::GpsLongitude, into<&GpsInfo::longitude, readSexagesimal>},
    {Tag::GpsAltitudeRef, into<&GpsInfo::altitudeRef>},
    {Tag::GpsAltitude, into<&GpsInfo::altitude>, kRational},
    {Tag::GpsTimeStamp, into<&GpsInfo::timeStamp, readSexagesimal>},
    {Tag::GpsSatellites, into<&GpsInfo::satellites>, kText},
    {Tag::GpsStatus, into<&GpsInfo::status>, kText},
    {Tag::GpsMeasureMode, into<&GpsInfo::measureMode>, kText},
    {Tag::GpsDop, into<&GpsInfo::dop>, kRational},
    {Tag::GpsSpeedRef, into<&GpsInfo::speedRef>, kText},
    {Tag::GpsSpeed, into<&GpsInfo::speed>, kRational},
    {Tag::GpsTrackRef, into<&GpsInfo::trackRef>, kText},
    {Tag::GpsTrack, into<&GpsInfo::track>, kRational},
    {Tag::GpsImgDirectionRef, into<&GpsInfo::imgDirectionRef>, kText},
    {Tag::GpsImgDirection, into<&GpsInfo::imgDirection>, kRational},
    {Tag::GpsMapDatum, into<&GpsInfo::mapDatum>, kText},
    {Tag::GpsDestLatitudeRef, into<&GpsInfo::destLatitudeRef>, kText},
    {Tag::GpsDestLatitude, into<&GpsInfo::destLatitude, readSexagesimal>},
    {Tag::GpsDestLongitudeRef, into<&GpsInfo::destLongitudeRef>, kText},
    {Tag::GpsDestLongitude, into<&GpsInfo::destLongitude, readSexagesimal>},
    {Tag::GpsDestBearingRef, into<&GpsInfo::destBearingRef>, kText},
    {Tag::GpsDestBearing, into<&GpsInfo::destBearing>, kRational},
    {Tag::GpsDestDistanceRef, into<&GpsInfo::destDistanceRef>, kText},
    {Tag::GpsDestDistance, into<&GpsInfo::destDistance>, kRational},
    {Tag::GpsProcessingMethod, into<&GpsInfo::processingMethod, readEncodedText>, kBytes},
    {Tag::GpsAreaInformation, into<&GpsInfo::areaInformation, readEncodedText>, kBytes},
    {Tag::GpsDateStamp, into<&GpsInfo::dateStamp>, kText},
    {Tag::GpsDifferential, into<&GpsInfo::differential>},
    {Tag::GpsHPositioningError, into<&GpsInfo::hPositioningError>, kRational},
};

using Interop = InteroperabilityInfo;

constexpr FieldRule<Interop> kInteroperabilityRules[] = {
    {Tag::InteroperabilityIndex, into<&Interop::index>},
    {Tag::InteroperabilityVersion, into<&Interop::version, readPackedBytes>},
    {Tag::RelatedImageFileFormat, into<&Interop::relatedImageFileFormat>},
    {Tag::RelatedImageWidth, into<&Interop::relatedImageWidth>},
    {Tag::RelatedImageLength, into<&Interop::relatedImageLength>},
};

// The first of the three 32-bit measures that is given and that SensitivityType vouches for.
uint32_t declaredSensitivity(const Exif& exif) {
  // Gives 0 for a measure that SensitivityType does not cover, which sends the search on to the
  // next. With type 4, a recommendedExposureIndex of 0 and a standardOutputSensitivity of 102400,
  // the result is 102400. A type outside all three lists gives 0.
  const auto measure = [&](uint32_t value, std::array<uint32_t, 4> types) {
    return std::find(types.begin(), types.end(), exif.sensitivityType) != types.end() ? value : 0;
  };
  if (const uint32_t value = measure(exif.recommendedExposureIndex, {2, 4, 6, 7})) return value;
  if (const uint32_t value = measure(exif.standardOutputSensitivity, {1, 4, 5, 7})) return value;
  return measure(exif.isoSpeed, {3, 5, 6, 7});
}

}  // namespace

bool NalvoDngExif::parseTag(NalvoDngStream& stream, const TagEntry& entry, bool isMainIFD) {
  switch (entry.parent) {
    case ParentCode::Ifd0:
      // The first table that takes the entry ends the search. IFD0 gets the main image rules
      // whether or not it is the main image.
      return parse_ifd0(stream, entry) || parse_ifd0_main(stream, entry) ||
             parse_ifd0_exif(stream, entry);
    case ParentCode::Exif:
      return parse_ifd0_exif(stream, entry);
    case ParentCode::Gps:
      return parse_gps(stream, entry);
    case ParentCode::Interoperability:
      return parse_interoperability(stream, entry);
    default:
      // Other image directories contribute only if they are the main image, so a preview's sensor
      // data is not mistaken for the camera's.
      return isMainIFD && parse_ifd0_main(stream, entry);
  }
}

bool NalvoDngExif::parse_ifd0(NalvoDngStream& stream, const TagEntry& entry) {
  return takeField(kIfd0Rules, {stream, entry}, *this);
}

bool NalvoDngExif::parse_ifd0_main(NalvoDngStream& stream, const TagEntry& entry) {
  return takeField(kMainImageRules, {stream, entry}, *this);
}

bool NalvoDngExif::parse_ifd0_exif(NalvoDngStream& stream, const TagEntry& entry) {
  return takeField(kExifRules, {stream, entry}, *this);
}

bool NalvoDngExif::parse_gps(NalvoDngStream& stream, const TagEntry& entry) {
  return takeField(kGpsRules, {stream, entry}, gps);
}

bool NalvoDngExif::parse_interoperability(NalvoDngStream& stream, const TagEntry& entry) {
  return takeField(kInteroperabilityRules, {stream, entry}, interoperability);
}

void NalvoDngExif::postParse() {
  // The whole info moves over, with its subseconds and time zone. The storage is not copied, so it
  // does not claim that the text of DateTimeOriginal belongs to DateTime.
  if (!dateTime.info.isValid() && dateTimeOriginal.info.isValid()) {
    dateTime.info = dateTimeOriginal.info;
  }

  // The rating is a 16-bit field, so its largest value means "this or more".
  uint32_t& rating = isoSpeedRatings[0];
  const uint32_t declared = declaredSensitivity(*this);
  // A rating of 400 stays. One of 65535 with SensitivityType 2 and a recommendedExposureIndex of
  // 102400 becomes 102400, but keeps 65535 if no measure is declared.
  if ((rating == 0 || rating == UINT16_MAX) && declared != 0) rating = declared;
  // The last resort, so it has to follow the declared measures: it applies only when those have
  // left the rating at 0.
  if (rating == 0) rating = roundToUint32(exposureIndex.getReal64());

  // The reference says whether an altitude is above or below sea level, which means nothing
  // without the altitude.
  if (!gps.altitude.isValid()) gps.altitudeRef = kNotGiven;
  // A position, an altitude, a time or a date is enough. Other entries, such as the satellites or
  // the map datum, do not count.
  const bool hasFix = gps.latitude[0].isValid() || gps.longitude[0].isValid() ||
                      gps.altitude.isValid() || gps.timeStamp[0].isValid() ||
                      !gps.dateStamp.empty();
  // A GPS directory may hold little more than its version. Clearing that lets a version other than
  // 0 stand for real GPS data.
  if (!hasFix) gps.versionId = 0;
}

}  // namespace nalvo::dng
