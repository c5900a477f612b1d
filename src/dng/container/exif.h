// The model of a file's descriptive metadata: IFD0's texts and the EXIF, GPS and interoperability
// directories.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dng/base/fingerprint.h"
#include "dng/base/stream.h"
#include "dng/container/date_time.h"
#include "dng/container/exposure.h"
#include "dng/container/ifd.h"

namespace nalvo::dng {

// Stands for a missing tag where 0 has a meaning of its own.
inline constexpr uint32_t kNotGiven = UINT32_MAX;

struct StoredDate {
  NalvoDngDateTimeInfo info;
  NalvoDngDateTimeStorageInfo storage;
};

// Degrees or hours, minutes, seconds.
using Sexagesimal = std::array<NalvoDngUrational, 3>;
// The shortest and the longest focal length, then the smallest f-number at each.
using LensInfo = std::array<NalvoDngUrational, 4>;

struct GpsInfo {
  uint32_t versionId = 0;
  std::string latitudeRef;
  Sexagesimal latitude{};
  std::string longitudeRef;
  Sexagesimal longitude{};
  uint32_t altitudeRef = kNotGiven;
  NalvoDngUrational altitude;
  Sexagesimal timeStamp{};
  std::string satellites;
  std::string status;
  std::string measureMode;
  NalvoDngUrational dop;
  std::string speedRef;
  NalvoDngUrational speed;
  std::string trackRef;
  NalvoDngUrational track;
  std::string imgDirectionRef;
  NalvoDngUrational imgDirection;
  std::string mapDatum;
  std::string destLatitudeRef;
  Sexagesimal destLatitude{};
  std::string destLongitudeRef;
  Sexagesimal destLongitude{};
  std::string destBearingRef;
  NalvoDngUrational destBearing;
  std::string destDistanceRef;
  NalvoDngUrational destDistance;
  std::string processingMethod;
  std::string areaInformation;
  std::string dateStamp;
  uint32_t differential = kNotGiven;
  NalvoDngUrational hPositioningError;
};

struct InteroperabilityInfo {
  std::string index;
  uint32_t version = 0;
  std::string relatedImageFileFormat;
  uint32_t relatedImageWidth = 0;
  uint32_t relatedImageLength = 0;
};

struct NalvoDngExif {
  // Each takes one entry, with the stream at its value. parseTag picks among the others by the
  // entry's directory.
  bool parseTag(NalvoDngStream& stream, const TagEntry& entry, bool isMainIFD);
  bool parse_ifd0(NalvoDngStream& stream, const TagEntry& entry);
  bool parse_ifd0_main(NalvoDngStream& stream, const TagEntry& entry);
  bool parse_ifd0_exif(NalvoDngStream& stream, const TagEntry& entry);
  bool parse_gps(NalvoDngStream& stream, const TagEntry& entry);
  bool parse_interoperability(NalvoDngStream& stream, const TagEntry& entry);

  // Fills gaps from related tags, and drops GPS tags that describe nothing.
  void postParse();

  // Description
  std::string imageDescription;
  std::string software;
  std::string artist;
  std::string copyright;
  std::string editorCopyright;
  std::string userComment;
  StoredDate dateTime;
  StoredDate dateTimeOriginal;
  StoredDate dateTimeDigitized;
  uint32_t imageNumber = kNotGiven;
  NalvoDngFingerPrint imageUniqueId;

  // Versions, four bytes each with the first most significant
  uint32_t tiffEpStandardId = 0;
  uint32_t exifVersion = 0;
  uint32_t flashPixVersion = 0;

  // Camera and lens
  std::string make;
  std::string model;
  std::string cameraSerialNumber;
  std::string ownerName;
  NalvoDngUrational batteryLevelRatio;
  std::string batteryLevelText;
  LensInfo lensInfo{};
  std::string lensMake;
  std::string lensModel;
  std::string lensSerialNumber;
  bool lensNameWasReadFromExif = false;
  NalvoDngUrational maxApertureValue;
  NalvoDngUrational focalLength;
  uint32_t focalLengthIn35mmFilm = 0;
  NalvoDngUrational digitalZoomRatio;

  // Exposure
  Exposure exposure;
  NalvoDngSrational brightnessValue;
  NalvoDngSrational exposureBiasValue;
  uint32_t exposureProgram = kNotGiven;
  uint32_t exposureMode = kNotGiven;
  uint32_t meteringMode = kNotGiven;
  uint32_t lightSource = kNotGiven;
  uint32_t flash = kNotGiven;
  uint32_t flashMask = UINT16_MAX;
  uint32_t selfTimerMode = kNotGiven;

  // Sensitivity
  std::array<uint32_t, 3> isoSpeedRatings{};
  uint32_t sensitivityType = 0;
  uint32_t standardOutputSensitivity = 0;
  uint32_t recommendedExposureIndex = 0;
  uint32_t isoSpeed = 0;
  uint32_t isoSpeedLatitudeYyy = 0;
  uint32_t isoSpeedLatitudeZzz = 0;
  NalvoDngUrational exposureIndex;

  // Subject
  NalvoDngUrational subjectDistance;
  NalvoDngUrational approxFocusDistance;
  uint32_t subjectDistanceRange = kNotGiven;
  uint32_t subjectAreaCount = 0;
  std::array<uint32_t, 4> subjectArea{};
  uint32_t sceneType = kNotGiven;
  uint32_t sceneCaptureType = kNotGiven;

  // Sensor
  uint32_t sensingMethod = kNotGiven;
  uint32_t fileSource = kNotGiven;
  NalvoDngUrational focalPlaneXResolution;
  NalvoDngUrational focalPlaneYResolution;
  uint32_t focalPlaneResolutionUnit = kNotGiven;
  PatternSize cfaRepeat;
  CfaPattern cfaPattern = blankCfaPattern();

  // Processing
  uint32_t colorSpace = kNotGiven;
  NalvoDngUrational gamma;
  uint32_t customRendered = kNotGiven;
  uint32_t whiteBalance = kNotGiven;
  uint32_t gainControl = kNotGiven;
  uint32_t contrast = kNotGiven;
  uint32_t saturation = kNotGiven;
  uint32_t sharpness = kNotGiven;
  uint32_t componentsConfiguration = 0;
  NalvoDngUrational compressedBitsPerPixel;
  uint32_t pixelXDimension = 0;
  uint32_t pixelYDimension = 0;

  GpsInfo gps;
  InteroperabilityInfo interoperability;
};

}  // namespace nalvo::dng
