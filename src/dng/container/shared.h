// The DNG tags that describe the file as a whole rather than one of its images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dng/base/fingerprint.h"
#include "dng/base/geometry.h"
#include "dng/base/matrix.h"
#include "dng/base/stream.h"
#include "dng/container/camera_profile_info.h"
#include "dng/container/tag_entry.h"

namespace nalvo::dng {

struct NalvoDngExif;

// Version a.b.c.d is one byte each, the first most significant.
inline constexpr uint32_t kDngVersion1_0 = 0x01000000;
inline constexpr uint32_t kDngVersion1_1 = 0x01010000;
inline constexpr uint32_t kDngVersion1_4 = 0x01040000;

// The ColorimetricReference of an image whose colours are already those of an output.
inline constexpr uint32_t kIccProfilePcs = 1;

struct NalvoDngShared {
  // Each takes one entry, with the stream at its value. parseTag picks among the others by the
  // entry's directory.
  bool parseTag(NalvoDngStream& stream, const TagEntry& entry);
  bool parse_ifd0(NalvoDngStream& stream, const TagEntry& entry);
  bool parse_ifd0_exif(NalvoDngStream& stream, const TagEntry& entry);
  // XMP is handed to callers as a location and never interpreted.
  static bool parse_xmp_to_exif(const uint8_t* /*xmp*/, NalvoDngExif& /*exif*/) { return true; }

  // Fills in the defaults of DNG and discards colour data that contradicts itself.
  void postParse();
  // Raises DngErrorCode::UnsupportedVersion for a file that needs a newer reader.
  bool isValidDNG() const;

  // Other directories; 0 where the file has none
  uint32_t exifIfdOffset = 0;
  uint32_t gpsIfdOffset = 0;
  uint32_t interoperabilityIfdOffset = 0;
  uint32_t kodakDcrIfdOffset = 0;
  uint32_t kodakKdcIfdOffset = 0;

  // Blocks that stay in the source. A count is a size in bytes, but for IPTC, which has many types.
  FieldLocation xmp;
  FieldLocation iptc;
  FieldLocation makerNote;
  uint32_t makerNoteSafety = 0;
  FieldLocation privateData;
  FieldLocation originalRawFileData;
  FieldLocation asShotIccProfile;
  FieldLocation currentIccProfile;

  // Identity
  uint32_t dngVersion = 0;
  uint32_t dngBackwardVersion = 0;
  std::string uniqueCameraModel;
  std::string localizedCameraModel;
  std::string originalRawFileName;
  NalvoDngFingerPrint rawImageDigest;
  NalvoDngFingerPrint newRawImageDigest;
  NalvoDngFingerPrint rawDataUniqueId;
  NalvoDngFingerPrint originalRawFileDigest;

  // Colour. The main profile's number of colour planes is the file's.
  NalvoDngCameraProfileInfo cameraProfile;
  bool hasExtraCameraProfiles = false;
  std::vector<NalvoDngCameraProfileInfo> extraCameraProfiles;
  std::string asShotProfileName;
  NalvoDngMatrix cameraCalibration1;
  NalvoDngMatrix cameraCalibration2;
  std::string cameraCalibrationSignature;
  NalvoDngVector analogBalance;
  NalvoDngVector asShotNeutral;
  NalvoDngXYCoord asShotWhiteXy;
  NalvoDngMatrix asShotPreProfileMatrix;
  NalvoDngMatrix currentPreProfileMatrix;
  uint32_t colorimetricReference = 0;

  // Noise and tone
  bool hasBaselineExposure = false;
  NalvoDngSrational baselineExposure{0, 1};
  NalvoDngUrational baselineNoise{1, 1};
  NalvoDngUrational baselineSharpness{1, 1};
  NalvoDngUrational linearResponseLimit{1, 1};
  bool hasShadowScale = false;
  NalvoDngUrational shadowScale{1, 1};
  NalvoDngUrational noiseReductionApplied;
  std::vector<double> noiseProfileScales;
  std::vector<double> noiseProfileOffsets;

  // The sizes of the image that this one is a reduced copy of
  NalvoDngPoint originalDefaultFinalSize;
  NalvoDngPoint originalBestQualityFinalSize;
  UrationalPair originalDefaultCropSize;
};

}  // namespace nalvo::dng
