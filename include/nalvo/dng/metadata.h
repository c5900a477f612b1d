/* The plain records into which a DNG's metadata is exported. A field whose name starts with m is
 * copied to the Java field of that name.
 */
#pragma once

#include "nalvo/common.h"
#include "nalvo/dng/request.h"

NALVO_BEGIN_DECLS

/** Zero-terminated, and cut where it is longer. */
typedef char DngText[NALVO_DNG_TEXT_SIZE];
/** Like "2024-05-17T09:30:00+9:00". A date without a zone ends in "-15:01". */
typedef DngText DngDateText;
/** The format (1 for EXIF's text, else 0) and the date's offset in the source, like "1,412". */
typedef DngText DngStorageText;
/** Like "1/250" or "-1/3"; "0/0" where not given. */
typedef DngText DngRationalText;

typedef struct CPNalvoDngMetadata {
  uint32_t mHasBaseOrientation;
  uint32_t mBaseOrientation; /**< 0 to 7 for the TIFF orientations 1, 6, 3, 8, 2, 7, 4, 5 */
  uint32_t mIsMakerNoteSafe;
  uint32_t mImageWidth, mImageHeight;
  int32_t mCropOriginX, mCropOriginY, mCropWidth, mCropHeight; /**< not clamped to the image */
  uint8_t* mMakerNote; /**< the receiver frees it with free(); only where the file calls it safe */
  uint32_t mMakerNoteSize; /**< 0: no block */
  uint8_t* iptcBlock;      /**< the receiver frees it with free() */
  uint32_t iptcSize;       /**< 0: no block */
  uint64_t iptcOffset;     /**< in the source; all ones without a block */
  uint8_t mEmbeddedXMPDigest[16];
  uint32_t mXMPinSidecar, mXMPisNewer;
  DngText mSourceMIME;
} CPNalvoDngMetadata;

typedef struct CPNalvoDngExif {
  DngText mImageDescription;
  DngText mMake;
  DngText mModel;
  DngText mSoftware;
  DngText mArtist;
  DngText mCopyright;
  DngText mCopyright2; /**< the editor's */
  DngText mUserComment;

  DngDateText mDateTime;
  DngStorageText mDateTimeStorageInfo;
  DngDateText mDateTimeOriginal;
  DngStorageText mDateTimeOriginalStorageInfo;
  DngDateText mDateTimeDigitized;
  DngStorageText mDateTimeDigitizedStorageInfo;

  uint32_t mTIFF_EP_StandardID; /**< like the other versions, 4 bytes, the first highest */
  uint32_t mExifVersion;
  uint32_t mFlashPixVersion;
  DngRationalText mExposureTime; /**< snapped to a standard speed */
  DngRationalText mFNumber;
  DngRationalText mShutterSpeedValue;
  DngRationalText mApertureValue;
  DngRationalText mBrightnessValue;
  DngRationalText mExposureBiasValue;
  DngRationalText mMaxApertureValue;
  DngRationalText mFocalLength;
  DngRationalText mDigitalZoomRatio;
  DngRationalText mExposureIndex;
  DngRationalText mSubjectDistance;
  DngRationalText mGamma;
  DngRationalText mBatteryLevelR;
  DngText mBatteryLevelA;

  uint32_t mExposureProgram; /**< such codes are 4294967295 where not given */
  uint32_t mMeteringMode;
  uint32_t mLightSource;
  uint32_t mFlash;
  uint32_t mFlashMask;
  uint32_t mSensingMethod;
  uint32_t mColorSpace;
  uint32_t mFileSource;
  uint32_t mSceneType;
  uint32_t mCustomRendered;
  uint32_t mExposureMode;
  uint32_t mWhiteBalance;
  uint32_t mSceneCaptureType;
  uint32_t mGainControl;
  uint32_t mContrast;
  uint32_t mSaturation;
  uint32_t mSharpness;
  uint32_t mSubjectDistanceRange;
  uint32_t mSelfTimerMode;
  uint32_t mImageNumber;
  uint32_t mFocalLengthIn35mmFilm;

  uint32_t mISOSpeedRatings0;
  uint32_t mISOSpeedRatings1;
  uint32_t mISOSpeedRatings2;
  uint32_t mSensitivityType;
  uint32_t mStandardOutputSensitivity;
  uint32_t mRecommendedExposureIndex;
  uint32_t mISOSpeed;
  uint32_t mISOSpeedLatitudeyyy;
  uint32_t mISOSpeedLatitudezzz;

  uint32_t mSubjectAreaCount;
  uint32_t mSubjectArea0;
  uint32_t mSubjectArea1;
  uint32_t mSubjectArea2;
  uint32_t mSubjectArea3;
  uint32_t mComponentsConfiguration;
  DngRationalText mCompresssedBitsPerPixel;
  uint32_t mPixelXDimension;
  uint32_t mPixelYDimension;
  DngRationalText mFocalPlaneXResolution;
  DngRationalText mFocalPlaneYResolution;
  uint32_t mFocalPlaneResolutionUnit;
  uint32_t mCFARepeatPatternRows;
  uint32_t mCFARepeatPatternCols;
  uint8_t mCFAPattern[64]; /**< 8 x 8, row by row; 255 where not given */
  uint8_t mImageUniqueID[16];

  uint32_t mGPSVersionID;
  DngText mGPSLatitudeRef;
  DngRationalText mGPSLatitude0;
  DngRationalText mGPSLatitude1;
  DngRationalText mGPSLatitude2;
  DngText mGPSLongitudeRef;
  DngRationalText mGPSLongitude0;
  DngRationalText mGPSLongitude1;
  DngRationalText mGPSLongitude2;
  uint32_t mGPSAltitudeRef;
  DngRationalText mGPSAltitude;
  DngRationalText mGPSTimeStamp0;
  DngRationalText mGPSTimeStamp1;
  DngRationalText mGPSTimeStamp2;
  DngText mGPSSatellites;
  DngText mGPSStatus;
  DngText mGPSMeasureMode;
  DngRationalText mGPSDOP;
  DngText mGPSSpeedRef;
  DngRationalText mGPSSpeed;
  DngText mGPSTrackRef;
  DngRationalText mGPSTrack;
  DngText mGPSImgDirectionRef;
  DngRationalText mGPSImgDirection;
  DngText mGPSMapDatum;
  DngText mGPSDestLatitudeRef;
  DngRationalText mGPSDestLatitude0;
  DngRationalText mGPSDestLatitude1;
  DngRationalText mGPSDestLatitude2;
  DngText mGPSDestLongitudeRef;
  DngRationalText mGPSDestLongitude0;
  DngRationalText mGPSDestLongitude1;
  DngRationalText mGPSDestLongitude2;
  DngText mGPSDestBearingRef;
  DngRationalText mGPSDestBearing;
  DngText mGPSDestDistanceRef;
  DngRationalText mGPSDestDistance;
  DngText mGPSProcessingMethod;
  DngText mGPSAreaInformation;
  DngText mGPSDateStamp;
  uint32_t mGPSDifferential;
  DngRationalText mGPSHPositioningError;

  DngText mInteroperabilityIndex;
  uint32_t mInteroperabilityVersion;
  DngText mRelatedImageFileFormat;
  uint32_t mRelatedImageWidth;
  uint32_t mRelatedImageLength;

  DngText mCameraSerialNumber;
  DngRationalText mLensInfo0;
  DngRationalText mLensInfo1;
  DngRationalText mLensInfo2;
  DngRationalText mLensInfo3;
  DngText mLensID;
  DngText mLensMake;
  DngText mLensName;
  DngText mLensSerialNumber;
  uint32_t mLensNameWasReadFromExif; /**< 0 or 1 */
  DngRationalText mApproxFocusDistance;
  DngRationalText mFlashCompensation;
  DngText mOwnerName;
  DngText mFirmware;
  DngText mTitle;
  DngRationalText mLensDistortInfo0;
  DngRationalText mLensDistortInfo1;
  DngRationalText mLensDistortInfo2;
  DngRationalText mLensDistortInfo3;
} CPNalvoDngExif;

/* ---- Single values ---- */

typedef struct CPNalvoDngDateTimeInfo {
  uint32_t dateOnly;
  uint32_t year, month, day, hour, minute, second;
  DngText subseconds;
  int32_t timeZoneMinutes; /**< -901: no zone */
} CPNalvoDngDateTimeInfo;

typedef struct CPNalvoDngDateTimeStorageInfo {
  uint64_t offset;
  uint32_t format;
} CPNalvoDngDateTimeStorageInfo;

typedef struct CPNalvoDngUrational {
  uint32_t numerator, denominator;
} CPNalvoDngUrational;

typedef struct CPNalvoDngSrational {
  int32_t numerator, denominator;
} CPNalvoDngSrational;

typedef struct CPNalvoDngFingerPrint {
  uint8_t bytes[16];
} CPNalvoDngFingerPrint;

NALVO_END_DECLS
