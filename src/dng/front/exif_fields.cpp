// Where each field of the EXIF record comes from.
#include "dng/front/exif_fields.h"

#include <cstring>

#include "dng/container/exif.h"
#include "dng/front/value_export.h"

namespace nalvo::dng {
namespace {

// Fills the flat EXIF record from the parsed EXIF values through one compile-time table. A row
// holds a slot's name, kind, offset and size, and a function that stores one value there; the
// overloads of store choose the conversion from the types of the slot and the value.
// convertExifClass2Struct runs the rows in order to write a record, and exifFields lends the same
// rows out as a description of its layout. A static check ties the table to the record, so a slot
// that is added, dropped or moved breaks the build until the table follows.
void store(uint32_t& slot, uint32_t value) { slot = value; }
// Takes whatever converts to a string_view, so rows can name a text member or give a literal.
void store(DngText& slot, std::string_view value) { exportText(slot, value); }

// A date fills two slots from two rows: its info part comes through here, and its storage part
// through the next overload.
void store(DngText& slot, const NalvoDngDateTimeInfo& value) {
  convertDateTimeInfoClass2Char(slot, &value);
}

// The slot has the same type as for the date itself, so only the type of the value keeps the two
// conversions apart. A row must therefore name .info or .storage, not the whole date.
void store(DngText& slot, const NalvoDngDateTimeStorageInfo& value) {
  convertDateTimeStroageInfoClass2Char(slot, &value);
}

// Rationals leave as text, not as a pair of numbers, so their slots are as large as any other text
// slot and are listed as Kind::Text.
void store(DngText& slot, const NalvoDngUrational& value) {
  convertUrationalClass2Char(slot, &value);
}

// Signed values need their own overload. A row that gives a constant has to pick the matching
// type, as the lens distortion rows do with NalvoDngSrational{}.
void store(DngText& slot, const NalvoDngSrational& value) {
  convertSrationalClass2Char(slot, &value);
}

// The slot is taken as a reference to an array of exactly this size, so a record member of another
// length does not compile instead of being overrun.
void store(uint8_t (&slot)[sizeof(NalvoDngFingerPrint)], const NalvoDngFingerPrint& value) {
  convertFingerPrintClass2Char(slot, &value);
}

// As with the fingerprint, the length of the slot is part of its type, which makes the copy below
// fit by construction.
void store(uint8_t (&slot)[sizeof(CfaPattern)], const CfaPattern& value) {
  // The whole pattern is copied in its memory layout, not just the cells in use. A reader needs
  // the two repeat slots, mCFARepeatPatternRows and mCFARepeatPatternCols, to know how much of it
  // counts.
  std::memcpy(slot, &value, sizeof value);
}

// Works from offset and size alone, without the member's type. A new slot of raw bytes that
// happened to be as large as a DngText would be listed as text, and would need a case of its own
// like the flag.
constexpr ExifField::Kind kindOf(size_t offset, size_t size) {
  using Kind = ExifField::Kind;
  // The flag is stored through the uint32_t overload, so its size looks like a number's. It can be
  // told only by its place, and this test must come before the one for size.
  if (offset == offsetof(CPNalvoDngExif, mLensNameWasReadFromExif)) return Kind::Flag;
  if (size == sizeof(uint32_t)) return Kind::Number;
  // What is neither a number nor text is a block of bytes, such as the fingerprint and the colour
  // filter pattern.
  return size == sizeof(DngText) ? Kind::Text : Kind::Bytes;
}

// The type of the last parameter is taken from ExifField itself, so the two cannot drift apart.
// The macro's lambda captures nothing: it gets the record and the source as arguments, which lets
// one constant table serve every call.
constexpr ExifField describe(const char* name, size_t offset, size_t size,
                             decltype(ExifField::fill) fill) {
  return {name, kindOf(offset, size), offset, size, fill};
}

// Only a macro can tell a member's name. `value` is an expression over `exif`.
#define EXIF_FIELD(slot, value)                                                    \
  describe(#slot, offsetof(CPNalvoDngExif, slot), sizeof(CPNalvoDngExif::slot),    \
           [](CPNalvoDngExif& record, [[maybe_unused]] const NalvoDngExif& exif) { \
             store(record.slot, value);                                            \
           })

// No tag fills the fields that are given as constants.
constexpr ExifField kFields[] = {
    EXIF_FIELD(mImageDescription, exif.imageDescription),
    EXIF_FIELD(mMake, exif.make),
    EXIF_FIELD(mModel, exif.model),
    EXIF_FIELD(mSoftware, exif.software),
    EXIF_FIELD(mArtist, exif.artist),
    EXIF_FIELD(mCopyright, exif.copyright),
    EXIF_FIELD(mCopyright2, exif.editorCopyright),
    EXIF_FIELD(mUserComment, exif.userComment),

    EXIF_FIELD(mDateTime, exif.dateTime.info),
    EXIF_FIELD(mDateTimeStorageInfo, exif.dateTime.storage),
    EXIF_FIELD(mDateTimeOriginal, exif.dateTimeOriginal.info),
    EXIF_FIELD(mDateTimeOriginalStorageInfo, exif.dateTimeOriginal.storage),
    EXIF_FIELD(mDateTimeDigitized, exif.dateTimeDigitized.info),
    EXIF_FIELD(mDateTimeDigitizedStorageInfo, exif.dateTimeDigitized.storage),

    EXIF_FIELD(mTIFF_EP_StandardID, exif.tiffEpStandardId),
    EXIF_FIELD(mExifVersion, exif.exifVersion),
    EXIF_FIELD(mFlashPixVersion, exif.flashPixVersion),
    EXIF_FIELD(mExposureTime, exif.exposure.exposureTime),
    EXIF_FIELD(mFNumber, exif.exposure.fNumber),
    EXIF_FIELD(mShutterSpeedValue, exif.exposure.shutterSpeedValue),
    EXIF_FIELD(mApertureValue, exif.exposure.apertureValue),
    EXIF_FIELD(mBrightnessValue, exif.brightnessValue),
    EXIF_FIELD(mExposureBiasValue, exif.exposureBiasValue),
    EXIF_FIELD(mMaxApertureValue, exif.maxApertureValue),
    EXIF_FIELD(mFocalLength, exif.focalLength),
    EXIF_FIELD(mDigitalZoomRatio, exif.digitalZoomRatio),
    EXIF_FIELD(mExposureIndex, exif.exposureIndex),
    EXIF_FIELD(mSubjectDistance, exif.subjectDistance),
    EXIF_FIELD(mGamma, exif.gamma),
    EXIF_FIELD(mBatteryLevelR, exif.batteryLevelRatio),
    EXIF_FIELD(mBatteryLevelA, exif.batteryLevelText),

    EXIF_FIELD(mExposureProgram, exif.exposureProgram),
    EXIF_FIELD(mMeteringMode, exif.meteringMode),
    EXIF_FIELD(mLightSource, exif.lightSource),
    EXIF_FIELD(mFlash, exif.flash),
    EXIF_FIELD(mFlashMask, exif.flashMask),
    EXIF_FIELD(mSensingMethod, exif.sensingMethod),
    EXIF_FIELD(mColorSpace, exif.colorSpace),
    EXIF_FIELD(mFileSource, exif.fileSource),
    EXIF_FIELD(mSceneType, exif.sceneType),
    EXIF_FIELD(mCustomRendered, exif.customRendered),
    EXIF_FIELD(mExposureMode, exif.exposureMode),
    EXIF_FIELD(mWhiteBalance, exif.whiteBalance),
    EXIF_FIELD(mSceneCaptureType, exif.sceneCaptureType),
    EXIF_FIELD(mGainControl, exif.gainControl),
    EXIF_FIELD(mContrast, exif.contrast),
    EXIF_FIELD(mSaturation, exif.saturation),
    EXIF_FIELD(mSharpness, exif.sharpness),
    EXIF_FIELD(mSubjectDistanceRange, exif.subjectDistanceRange),
    EXIF_FIELD(mSelfTimerMode, exif.selfTimerMode),
    EXIF_FIELD(mImageNumber, exif.imageNumber),
    EXIF_FIELD(mFocalLengthIn35mmFilm, exif.focalLengthIn35mmFilm),

    EXIF_FIELD(mISOSpeedRatings0, exif.isoSpeedRatings[0]),
    EXIF_FIELD(mISOSpeedRatings1, exif.isoSpeedRatings[1]),
    EXIF_FIELD(mISOSpeedRatings2, exif.isoSpeedRatings[2]),
    EXIF_FIELD(mSensitivityType, exif.sensitivityType),
    EXIF_FIELD(mStandardOutputSensitivity, exif.standardOutputSensitivity),
    EXIF_FIELD(mRecommendedExposureIndex, exif.recommendedExposureIndex),
    EXIF_FIELD(mISOSpeed, exif.isoSpeed),
    EXIF_FIELD(mISOSpeedLatitudeyyy, exif.isoSpeedLatitudeYyy),
    EXIF_FIELD(mISOSpeedLatitudezzz, exif.isoSpeedLatitudeZzz),

    EXIF_FIELD(mSubjectAreaCount, exif.subjectAreaCount),
    EXIF_FIELD(mSubjectArea0, exif.subjectArea[0]),
    EXIF_FIELD(mSubjectArea1, exif.subjectArea[1]),
    EXIF_FIELD(mSubjectArea2, exif.subjectArea[2]),
    EXIF_FIELD(mSubjectArea3, exif.subjectArea[3]),
    EXIF_FIELD(mComponentsConfiguration, exif.componentsConfiguration),
    EXIF_FIELD(mCompresssedBitsPerPixel, exif.compressedBitsPerPixel),
    EXIF_FIELD(mPixelXDimension, exif.pixelXDimension),
    EXIF_FIELD(mPixelYDimension, exif.pixelYDimension),
    EXIF_FIELD(mFocalPlaneXResolution, exif.focalPlaneXResolution),
    EXIF_FIELD(mFocalPlaneYResolution, exif.focalPlaneYResolution),
    EXIF_FIELD(mFocalPlaneResolutionUnit, exif.focalPlaneResolutionUnit),
    EXIF_FIELD(mCFARepeatPatternRows, exif.cfaRepeat.rows),
    EXIF_FIELD(mCFARepeatPatternCols, exif.cfaRepeat.cols),
    EXIF_FIELD(mCFAPattern, exif.cfaPattern),
    EXIF_FIELD(mImageUniqueID, exif.imageUniqueId),

    EXIF_FIELD(mGPSVersionID, exif.gps.versionId),
    EXIF_FIELD(mGPSLatitudeRef, exif.gps.latitudeRef),
    EXIF_FIELD(mGPSLatitude0, exif.gps.latitude[0]),
    EXIF_FIELD(mGPSLatitude1, exif.gps.latitude[1]),
    EXIF_FIELD(mGPSLatitude2, exif.gps.latitude[2]),
    EXIF_FIELD(mGPSLongitudeRef, exif.gps.longitudeRef),
    EXIF_FIELD(mGPSLongitude0, exif.gps.longitude[0]),
    EXIF_FIELD(mGPSLongitude1, exif.gps.longitude[1]),
    EXIF_FIELD(mGPSLongitude2, exif.gps.longitude[2]),
    EXIF_FIELD(mGPSAltitudeRef, exif.gps.altitudeRef),
    EXIF_FIELD(mGPSAltitude, exif.gps.altitude),
    EXIF_FIELD(mGPSTimeStamp0, exif.gps.timeStamp[0]),
    EXIF_FIELD(mGPSTimeStamp1, exif.gps.timeStamp[1]),
    EXIF_FIELD(mGPSTimeStamp2, exif.gps.timeStamp[2]),
    EXIF_FIELD(mGPSSatellites, exif.gps.satellites),
    EXIF_FIELD(mGPSStatus, exif.gps.status),
    EXIF_FIELD(mGPSMeasureMode, exif.gps.measureMode),
    EXIF_FIELD(mGPSDOP, exif.gps.dop),
    EXIF_FIELD(mGPSSpeedRef, exif.gps.speedRef),
    EXIF_FIELD(mGPSSpeed, exif.gps.speed),
    EXIF_FIELD(mGPSTrackRef, exif.gps.trackRef),
    EXIF_FIELD(mGPSTrack, exif.gps.track),
    EXIF_FIELD(mGPSImgDirectionRef, exif.gps.imgDirectionRef),
    EXIF_FIELD(mGPSImgDirection, exif.gps.imgDirection),
    EXIF_FIELD(mGPSMapDatum, exif.gps.mapDatum),
    EXIF_FIELD(mGPSDestLatitudeRef, exif.gps.destLatitudeRef),
    EXIF_FIELD(mGPSDestLatitude0, exif.gps.destLatitude[0]),
    EXIF_FIELD(mGPSDestLatitude1, exif.gps.destLatitude[1]),
    EXIF_FIELD(mGPSDestLatitude2, exif.gps.destLatitude[2]),
    EXIF_FIELD(mGPSDestLongitudeRef, exif.gps.destLongitudeRef),
    EXIF_FIELD(mGPSDestLongitude0, exif.gps.destLongitude[0]),
    EXIF_FIELD(mGPSDestLongitude1, exif.gps.destLongitude[1]),
    EXIF_FIELD(mGPSDestLongitude2, exif.gps.destLongitude[2]),
    EXIF_FIELD(mGPSDestBearingRef, exif.gps.destBearingRef),
    EXIF_FIELD(mGPSDestBearing, exif.gps.destBearing),
    EXIF_FIELD(mGPSDestDistanceRef, exif.gps.destDistanceRef),
    EXIF_FIELD(mGPSDestDistance, exif.gps.destDistance),
    EXIF_FIELD(mGPSProcessingMethod, exif.gps.processingMethod),
    EXIF_FIELD(mGPSAreaInformation, exif.gps.areaInformation),
    EXIF_FIELD(mGPSDateStamp, exif.gps.dateStamp),
    EXIF_FIELD(mGPSDifferential, exif.gps.differential),
    EXIF_FIELD(mGPSHPositioningError, exif.gps.hPositioningError),

    EXIF_FIELD(mInteroperabilityIndex, exif.interoperability.index),
    EXIF_FIELD(mInteroperabilityVersion, exif.interoperability.version),
    EXIF_FIELD(mRelatedImageFileFormat, exif.interoperability.relatedImageFileFormat),
    EXIF_FIELD(mRelatedImageWidth, exif.interoperability.relatedImageWidth),
    EXIF_FIELD(mRelatedImageLength, exif.interoperability.relatedImageLength),

    EXIF_FIELD(mCameraSerialNumber, exif.cameraSerialNumber),
    EXIF_FIELD(mLensInfo0, exif.lensInfo[0]),
    EXIF_FIELD(mLensInfo1, exif.lensInfo[1]),
    EXIF_FIELD(mLensInfo2, exif.lensInfo[2]),
    EXIF_FIELD(mLensInfo3, exif.lensInfo[3]),
    EXIF_FIELD(mLensID, ""),
    EXIF_FIELD(mLensMake, exif.lensMake),
    EXIF_FIELD(mLensName, exif.lensModel),
    EXIF_FIELD(mLensSerialNumber, exif.lensSerialNumber),
    EXIF_FIELD(mLensNameWasReadFromExif, exif.lensNameWasReadFromExif),
    EXIF_FIELD(mApproxFocusDistance, exif.approxFocusDistance),
    EXIF_FIELD(mFlashCompensation, NalvoDngUrational{}),
    EXIF_FIELD(mOwnerName, exif.ownerName),
    EXIF_FIELD(mFirmware, ""),
    EXIF_FIELD(mTitle, ""),
    EXIF_FIELD(mLensDistortInfo0, NalvoDngSrational{}),
    EXIF_FIELD(mLensDistortInfo1, NalvoDngSrational{}),
    EXIF_FIELD(mLensDistortInfo2, NalvoDngSrational{}),
    EXIF_FIELD(mLensDistortInfo3, NalvoDngSrational{}),
};

#undef EXIF_FIELD

// Walks the rows with a running end and asks each slot to begin where the one before it stopped.
// Three numbers at offsets 0, 4 and 8 bring the end to 12; with the middle row left out, the third
// has offset 8 against an end of 4, and the check fails.
constexpr bool listsEveryFieldInOrder() {
  size_t end = 0;
  for (const ExifField& field : kFields) {
    // Catches a missing row, a repeated one, two rows in the wrong order, and also padding between
    // two slots, which no row would describe.
    if (field.offset != end) return false;
    end += field.size;
  }
  // The loop cannot notice slots missing after the last row, or padding at the end of the record;
  // comparing with the full size does.
  return end == sizeof(CPNalvoDngExif);
}
// Evaluated by the compiler, so it costs nothing at run time. After a change to the record, add or
// move the row at the same position as the member.
static_assert(listsEveryFieldInOrder());

}  // namespace

// The span points at the constant table, which exists for the whole run of the program, so callers
// may keep it.
std::span<const ExifField> exifFields() { return kFields; }

// Every slot is handed to its store, also where the file had no such tag; the value that
// NalvoDngExif then holds is what gets converted.
void convertExifClass2Struct(CPNalvoDngExif& record, const NalvoDngExif& exif) {
  // No row reads what another has written, so the order matters only to the layout check, not to
  // the result.
  for (const ExifField& field : kFields) field.fill(record, exif);
}

}  // namespace nalvo::dng
