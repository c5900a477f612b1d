package com.nalvosoft.images;

/**
 * The EXIF fields of a DNG; see CPNalvoDngExif in nalvo/dng/metadata.h. Rationals are texts like
 * "1/250", and dates texts like "2024-05-17T09:30:00+9:00".
 */
public class NalvoDngExif {
  public String mImageDescription;
  public String mMake;
  public String mModel;
  public String mSoftware;
  public String mArtist;
  public String mCopyright;
  public String mCopyright2;
  public String mUserComment;

  public String mDateTime;
  public String mDateTimeStorageInfo;
  public String mDateTimeOriginal;
  public String mDateTimeOriginalStorageInfo;
  public String mDateTimeDigitized;
  public String mDateTimeDigitizedStorageInfo;

  public long mTIFF_EP_StandardID;
  public long mExifVersion;
  public long mFlashPixVersion;
  public String mExposureTime;
  public String mFNumber;
  public String mShutterSpeedValue;
  public String mApertureValue;
  public String mBrightnessValue;
  public String mExposureBiasValue;
  public String mMaxApertureValue;
  public String mFocalLength;
  public String mDigitalZoomRatio;
  public String mExposureIndex;
  public String mSubjectDistance;
  public String mGamma;
  public String mBatteryLevelR;
  public String mBatteryLevelA;

  public long mExposureProgram;
  public long mMeteringMode;
  public long mLightSource;
  public long mFlash;
  public long mFlashMask;
  public long mSensingMethod;
  public long mColorSpace;
  public long mFileSource;
  public long mSceneType;
  public long mCustomRendered;
  public long mExposureMode;
  public long mWhiteBalance;
  public long mSceneCaptureType;
  public long mGainControl;
  public long mContrast;
  public long mSaturation;
  public long mSharpness;
  public long mSubjectDistanceRange;
  public long mSelfTimerMode;
  public long mImageNumber;
  public long mFocalLengthIn35mmFilm;

  public long mISOSpeedRatings0;
  public long mISOSpeedRatings1;
  public long mISOSpeedRatings2;
  public long mSensitivityType;
  public long mStandardOutputSensitivity;
  public long mRecommendedExposureIndex;
  public long mISOSpeed;
  public long mISOSpeedLatitudeyyy;
  public long mISOSpeedLatitudezzz;

  public long mSubjectAreaCount;
  public long mSubjectArea0;
  public long mSubjectArea1;
  public long mSubjectArea2;
  public long mSubjectArea3;
  public long mComponentsConfiguration;
  public String mCompresssedBitsPerPixel;
  public long mPixelXDimension;
  public long mPixelYDimension;
  public String mFocalPlaneXResolution;
  public String mFocalPlaneYResolution;
  public long mFocalPlaneResolutionUnit;
  public long mCFARepeatPatternRows;
  public long mCFARepeatPatternCols;
  public byte[] mCFAPattern = new byte[64];
  public byte[] mImageUniqueID = new byte[16];

  public long mGPSVersionID;
  public String mGPSLatitudeRef;
  public String mGPSLatitude0;
  public String mGPSLatitude1;
  public String mGPSLatitude2;
  public String mGPSLongitudeRef;
  public String mGPSLongitude0;
  public String mGPSLongitude1;
  public String mGPSLongitude2;
  public long mGPSAltitudeRef;
  public String mGPSAltitude;
  public String mGPSTimeStamp0;
  public String mGPSTimeStamp1;
  public String mGPSTimeStamp2;
  public String mGPSSatellites;
  public String mGPSStatus;
  public String mGPSMeasureMode;
  public String mGPSDOP;
  public String mGPSSpeedRef;
  public String mGPSSpeed;
  public String mGPSTrackRef;
  public String mGPSTrack;
  public String mGPSImgDirectionRef;
  public String mGPSImgDirection;
  public String mGPSMapDatum;
  public String mGPSDestLatitudeRef;
  public String mGPSDestLatitude0;
  public String mGPSDestLatitude1;
  public String mGPSDestLatitude2;
  public String mGPSDestLongitudeRef;
  public String mGPSDestLongitude0;
  public String mGPSDestLongitude1;
  public String mGPSDestLongitude2;
  public String mGPSDestBearingRef;
  public String mGPSDestBearing;
  public String mGPSDestDistanceRef;
  public String mGPSDestDistance;
  public String mGPSProcessingMethod;
  public String mGPSAreaInformation;
  public String mGPSDateStamp;
  public long mGPSDifferential;
  public String mGPSHPositioningError;

  public String mInteroperabilityIndex;
  public long mInteroperabilityVersion;
  public String mRelatedImageFileFormat;
  public long mRelatedImageWidth;
  public long mRelatedImageLength;

  public String mCameraSerialNumber;
  public String mLensInfo0;
  public String mLensInfo1;
  public String mLensInfo2;
  public String mLensInfo3;
  public String mLensID;
  public String mLensMake;
  public String mLensName;
  public String mLensSerialNumber;
  public boolean mLensNameWasReadFromExif;
  public String mApproxFocusDistance;
  public String mFlashCompensation;
  public String mOwnerName;
  public String mFirmware;
  public String mTitle;
  public String mLensDistortInfo0;
  public String mLensDistortInfo1;
  public String mLensDistortInfo2;
  public String mLensDistortInfo3;
}
