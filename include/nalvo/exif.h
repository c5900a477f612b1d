/* The EXIF summary of a JPEG: read from a source, and written again by the encoder. */
#pragma once

#include "nalvo/dec_info.h"

NALVO_BEGIN_DECLS

typedef struct ExifRational {
  uint32_t numerator, denominator;
} ExifRational;

typedef struct ExifSignedRational {
  int32_t numerator, denominator;
} ExifSignedRational;

/** A thumbnail inside a JPEG's header. */
typedef struct EmbeddedThumb {
  uint32_t found;
  uint32_t width, height;
  uint32_t compression; /**< 1 none, 6 JPEG, 7 JPEG from an APP13 resource */
  uint32_t photometric;
  uint32_t length; /**< of the data, in bytes */
  uint32_t tag4173;
  uint32_t planarConfiguration;
  int64_t dataOffset;  /**< in the source, when it was found there */
  const uint8_t* data; /**< for the encoder: the thumbnail's JPEG bytes, borrowed */
  ExifRational xResolution, yResolution;
} EmbeddedThumb;

typedef struct GpsInfo {
  uint8_t version[4];
  char latitudeRef[2];      /**< "N" or "S" */
  ExifRational latitude[3]; /**< degrees, minutes, seconds */
  char longitudeRef[2];     /**< "E" or "W" */
  ExifRational longitude[3];
  uint8_t altitudeRef; /**< 1 below sea level */
  ExifRational altitude;
  ExifRational timeStamp[3]; /**< hours, minutes, seconds */
  char* mapDatum;
  char* processingMethod;
  char dateStamp[11];
} GpsInfo;

/** Reading a file fills only `orientation` and `littleEndian`; the rest is for callers of the
 * encoder. DRUVJ_DestroyExifInfo frees every pointer here and in `gps`, except the thumbnail's. */
typedef struct ExifInfo {
  char* make;
  char* model;
  uint32_t orientation; /**< the TIFF code 1..8, not range-checked; 0 when absent */
  ExifRational xResolution, yResolution;
  uint32_t resolutionUnit;
  char* software;
  uint32_t ycbcrPositioning;
  char* copyright;
  ExifRational exposureTime;
  uint8_t* exifVersion; /**< 4 bytes */
  char* dateTimeOriginal;
  char* dateTimeDigitized;
  uint32_t flash;
  uint32_t colorSpace;
  uint32_t pixelXDimension, pixelYDimension;
  uint32_t exposureMode;
  uint32_t whiteBalance;
  ExifRational digitalZoomRatio;
  ExifRational focalLength;
  uint32_t isoSpeed;
  ExifSignedRational exposureBias;
  ExifRational fNumber;
  ExifSignedRational shutterSpeed;
  EmbeddedThumb thumbnail;
  GpsInfo* gps;
  uint32_t littleEndian; /**< set together with the orientation */
} ExifInfo;

/** Reads the EXIF segment of the job's JPEG, moving the source's position. Null when there is
 * none. Free the result with DRUVJ_DestroyExifInfo. */
NALVO_API ExifInfo* DRUVJ_CreatExifInfo(DecInfo* job);

/** The same from an APP1 segment in memory that starts at its FF E1. */
NALVO_API ExifInfo* DRUVJ_CreatExifInfoUseExifBuffer(const uint8_t* segment, int32_t length);

/** Frees the record and what it owns. Returns 1, or 0 for null. */
NALVO_API int DRUVJ_DestroyExifInfo(ExifInfo* exif);

NALVO_END_DECLS
