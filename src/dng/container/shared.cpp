// Which tags the shared model takes, its defaults, and what makes a file a usable DNG.
#include "dng/container/shared.h"

#include <algorithm>
#include <utility>

#include "dng/base/errors.h"
#include "dng/container/field_table.h"
#include "dng/container/matrix_tags.h"

namespace nalvo::dng {
namespace {

using Shared = NalvoDngShared;

// EXIF light sources.
constexpr uint32_t kStandardLightA = 17;
constexpr uint32_t kD65 = 21;

// An empty block has no position.
bool readBlockLocation(const Field& field, FieldLocation& block) {
  // The reset comes first, so a repeated tag with a count of 0 clears the location that an earlier
  // entry left.
  block = {};
  return field.entry.count == 0 || field.read(block);
}

template <NalvoDngMatrix Shared::*kMatrix>
bool readCalibration(const Field& field, Shared& shared) {
  // A calibration matrix is square in the colour planes, so their number has to be known by now.
  // The directory must therefore hold the tag that sets it before this one.
  const uint32_t planes = shared.cameraProfile.colorPlanes;
  return CheckColorImage(planes) &&
         ParseMatrixTag(field.stream, field.entry, planes, planes, shared.*kMatrix);
}

template <NalvoDngMatrix Shared::*kMatrix>
bool readPreProfileMatrix(const Field& field, Shared& shared) {
  const uint32_t planes = shared.cameraProfile.colorPlanes;
  // The matrix may lead to three output colours or keep the camera's planes. With 4 planes, a
  // count of 12 gives 3 rows of 4, and any other count is parsed as 4 rows of 4. With 3 planes
  // both readings are 3 by 3.
  const uint32_t rows = field.entry.count == 3 * planes ? 3 : planes;
  return CheckColorImage(planes) &&
         ParseMatrixTag(field.stream, field.entry, rows, planes, shared.*kMatrix);
}

template <NalvoDngVector Shared::*kVector>
bool readPerPlane(const Field& field, Shared& shared) {
  // Raw formats that borrow these tags have no colour matrix to count the planes by.
  uint32_t& planes = shared.cameraProfile.colorPlanes;
  // This writes through the reference into the shared profile, so the per-plane and matrix tags
  // that follow see the same number. A count of 3 gives 3 planes, and a huge count is cut to
  // kMaxColorPlanes. A file with a DNG version never gets its planes this way.
  if (planes == 0 && shared.dngVersion == 0) planes = std::min(field.entry.count, kMaxColorPlanes);
  return CheckColorImage(planes) &&
         ParseVectorTag(field.stream, field.entry, planes, shared.*kVector);
}

bool readAsShotWhite(const Field& field, Shared& shared) {
  if (!CheckColorImage(shared.cameraProfile.colorPlanes)) return false;
  // The braces guarantee that x is read before y; as plain function arguments the two reads could
  // swap.
  shared.asShotWhiteXy = {field.nextReal(), field.nextReal()};
  return true;
}

bool readBaselineExposure(const Field& field, Shared& shared) {
  // The flag tells a stored exposure of 0 from the default of 0/1, which the value alone cannot
  // do.
  shared.hasBaselineExposure = true;
  return field.read(shared.baselineExposure);
}

bool readShadowScale(const Field& field, Shared& shared) {
  // The flag stays set even when repairBaselines later replaces the value by 1/1.
  shared.hasShadowScale = true;
  return field.read(shared.shadowScale);
}

bool readNoiseProfile(const Field& field, Shared& shared) {
  // The values come in pairs of scale and offset, so an odd count has no meaning.
  if (field.entry.count == 0 || field.entry.count % 2 != 0) return false;
  // A count of 6 gives three pairs. Both lists grow together, which keeps a scale and its offset
  // at the same index, and pairs beyond kMaxColorPlanes are left unread.
  for (uint32_t i = 0; i < std::min(field.entry.count / 2, kMaxColorPlanes); ++i) {
    shared.noiseProfileScales.push_back(field.nextReal());
    shared.noiseProfileOffsets.push_back(field.nextReal());
  }
  return true;
}

bool readExtraProfiles(const Field& field, Shared& shared) {
  // Every offset may name the same large block, so the work has a bound of its own. No rendering
  // uses an extra profile, and those beyond it are passed over.
  constexpr uint32_t kMaxExtraProfiles = 32;
  if (!CheckTagType(field.entry, TagType::Long, TagType::Ifd)) return false;
  field.requireValues();
  // The exchange gives back the old flag, so only the first accepted entry gets past here. A
  // repeated tag counts as taken but adds nothing, which keeps the bound below one for the whole
  // file. An entry of the wrong type has returned already and does not use up the turn.
  if (std::exchange(shared.hasExtraCameraProfiles, true)) return true;

  // The profiles are read through a copy of the stream, because moving the field's own stream
  // would lose the place in the list of offsets.
  NalvoDngStream block = field.stream;
  for (uint32_t i = 0; i < std::min(field.entry.count, kMaxExtraProfiles); ++i) {
    block.mPosition = field.nextUnsigned();
    NalvoDngCameraProfileInfo profile;
    // A profile that cannot be parsed is left out, so an index into the list need not match the
    // index of its offset in the tag.
    if (profile.parseExtended(block)) shared.extraCameraProfiles.push_back(std::move(profile));
  }
  return true;
}

// Each row ties a tag to the function that stores its value, and some rows also restrict the
// entry's type or count. Whatever this table does not take is offered to the main camera profile
// by parse_ifd0.
constexpr FieldRule<Shared> kIfd0Rules[] = {
    {Tag::ExifIfd, into<&Shared::exifIfdOffset>},
    {Tag::GpsIfd, into<&Shared::gpsIfdOffset>},
    {Tag::KodakDcrPrivateIfd, into<&Shared::kodakDcrIfdOffset>},
    {Tag::KodakKdcPrivateIfd, into<&Shared::kodakKdcIfdOffset>},

    {Tag::Xmp, into<&Shared::xmp, readBlockLocation>},
    {Tag::Iptc, into<&Shared::iptc, readBlockLocation>},
    {Tag::MakerNoteSafety, into<&Shared::makerNoteSafety>},
    {Tag::DngPrivateData, into<&Shared::privateData>},
    {Tag::OriginalRawFileData, into<&Shared::originalRawFileData>},
    {Tag::AsShotIccProfile, into<&Shared::asShotIccProfile>},
    {Tag::CurrentIccProfile, into<&Shared::currentIccProfile>},

    {Tag::DngVersion, into<&Shared::dngVersion, readPackedBytes>},
    {Tag::DngBackwardVersion, into<&Shared::dngBackwardVersion, readPackedBytes>},
    {Tag::UniqueCameraModel, into<&Shared::uniqueCameraModel>},
    {Tag::LocalizedCameraModel, into<&Shared::localizedCameraModel>},
    {Tag::OriginalRawFileName, into<&Shared::originalRawFileName>},
    {Tag::RawImageDigest, into<&Shared::rawImageDigest>},
    {Tag::NewRawImageDigest, into<&Shared::newRawImageDigest>},
    {Tag::RawDataUniqueId, into<&Shared::rawDataUniqueId>},
    {Tag::OriginalRawFileDigest, into<&Shared::originalRawFileDigest>},

    {Tag::ExtraCameraProfiles, readExtraProfiles},
    {Tag::AsShotProfileName, into<&Shared::asShotProfileName>},
    {Tag::CameraCalibration1, readCalibration<&Shared::cameraCalibration1>},
    {Tag::CameraCalibration2, readCalibration<&Shared::cameraCalibration2>},
    {Tag::CameraCalibrationSignature, into<&Shared::cameraCalibrationSignature>},
    {Tag::AnalogBalance, readPerPlane<&Shared::analogBalance>},
    {Tag::AsShotNeutral, readPerPlane<&Shared::asShotNeutral>},
    {Tag::AsShotWhiteXy, readAsShotWhite, {.count = 2}},
    {Tag::AsShotPreProfileMatrix, readPreProfileMatrix<&Shared::asShotPreProfileMatrix>},
    {Tag::CurrentPreProfileMatrix, readPreProfileMatrix<&Shared::currentPreProfileMatrix>},
    {Tag::ColorimetricReference, into<&Shared::colorimetricReference>},

    {Tag::BaselineExposure, readBaselineExposure},
    {Tag::BaselineNoise, into<&Shared::baselineNoise>},
    {Tag::BaselineSharpness, into<&Shared::baselineSharpness>},
    {Tag::LinearResponseLimit, into<&Shared::linearResponseLimit>},
    {Tag::ShadowScale, readShadowScale},
    {Tag::NoiseReductionApplied, into<&Shared::noiseReductionApplied>, {TagType::Rational, 1}},
    {Tag::NoiseProfile, readNoiseProfile, {TagType::Double}},

    {Tag::OriginalDefaultFinalSize, into<&Shared::originalDefaultFinalSize>},
    {Tag::OriginalBestQualityFinalSize, into<&Shared::originalBestQualityFinalSize>},
    {Tag::OriginalDefaultCropSize, into<&Shared::originalDefaultCropSize>},
};

// These rows also serve IFD 0, since parseTag falls back to them there.
constexpr FieldRule<Shared> kExifRules[] = {
    {Tag::InteroperabilityIfd, into<&Shared::interoperabilityIfdOffset>},
    {Tag::MakerNote, into<&Shared::makerNote>},
};

// The order matters: the clamp at the end needs a version of at least 1.0, or its lower bound
// would exceed its upper one.
void repairVersions(Shared& shared) {
  if (shared.dngVersion < kDngVersion1_0) {
    // Drafts of the format had no illuminant tags and always meant these two.
    shared.dngVersion = kDngVersion1_0;
    shared.cameraProfile.calibrationIlluminant1 = kStandardLightA;
    shared.cameraProfile.calibrationIlluminant2 = kD65;
  }
  constexpr uint32_t kMajorAndMinor = 0xFFFF0000;
  // A missing backward version becomes the file's own without the last two bytes: 0x01030001 gives
  // 0x01030000.
  if (shared.dngBackwardVersion == 0) {
    shared.dngBackwardVersion = shared.dngVersion & kMajorAndMinor;
  }
  shared.dngBackwardVersion =
      std::clamp(shared.dngBackwardVersion, kDngVersion1_0, shared.dngVersion);
}

void repairColor(Shared& shared) {
  NalvoDngCameraProfileInfo& profile = shared.cameraProfile;
  const uint32_t light1 = profile.calibrationIlluminant1;
  const uint32_t light2 = profile.calibrationIlluminant2;
  // A second matrix is of use only when both illuminants are known and differ, since the two
  // matrices are blended by the light between them.
  if (light1 == 0 || light2 == 0 || light1 == light2) profile.colorMatrix2.clear();

  if (shared.colorimetricReference == kIccProfilePcs) {
    shared.asShotNeutral.clear();
    shared.asShotWhiteXy = kPcsWhite;
  } else if (!shared.asShotNeutral.isEmpty() && shared.asShotWhiteXy.isValid()) {
    // When a file gives both forms of the white balance, the neutral wins and the chromaticity is
    // dropped.
    shared.asShotWhiteXy = {};
  }

  // Files from before the signature tags were all calibrated against the same reference.
  if (light1 == kStandardLightA && light2 == kD65 &&
      shared.cameraCalibration1.hasShape(profile.colorPlanes, profile.colorPlanes) &&
      shared.cameraCalibration2.hasShape(profile.colorPlanes, profile.colorPlanes) &&
      shared.cameraCalibrationSignature.empty() && profile.calibrationSignature.empty()) {
    // Both signatures get the same text, because DNG applies the calibration matrices only where
    // the two match.
    shared.cameraCalibrationSignature = profile.calibrationSignature = "reference calibration";
  }
}

void repairBaselines(Shared& shared) {
  for (NalvoDngUrational* value :
       {&shared.baselineNoise, &shared.baselineSharpness, &shared.shadowScale}) {
    // These values are factors, so one that is 0 falls back to the neutral 1/1.
    if (value->getReal64() <= 0.0) *value = {1, 1};
  }
  const double limit = shared.linearResponseLimit.getReal64();
  // Limits of exactly 0.5 and 1.0 are kept, while 3/10 becomes 1/1.
  if (limit < 0.5 || limit > 1.0) shared.linearResponseLimit = {1, 1};
}

bool isInvertible(const NalvoDngMatrix& matrix) {
  try {
    // Only the exception matters here, and the inverse itself is thrown away.
    static_cast<void>(Invert(matrix));
    return true;
  } catch (const NalvoDngException&) {
    return false;
  }
}

}  // namespace

bool NalvoDngShared::parseTag(NalvoDngStream& stream, const TagEntry& entry) {
  if (entry.parent == ParentCode::Ifd0) {
    // The first taker ends the search: the IFD 0 table, then the main profile, then the EXIF
    // table.
    return parse_ifd0(stream, entry) || parse_ifd0_exif(stream, entry);
  }
  return entry.parent == ParentCode::Exif && parse_ifd0_exif(stream, entry);
}

bool NalvoDngShared::parse_ifd0(NalvoDngStream& stream, const TagEntry& entry) {
  return takeField(kIfd0Rules, {stream, entry}, *this) || cameraProfile.parseTag(stream, entry);
}

bool NalvoDngShared::parse_ifd0_exif(NalvoDngStream& stream, const TagEntry& entry) {
  return takeField(kExifRules, {stream, entry}, *this);
}

void NalvoDngShared::postParse() {
  // Without a DNG version, the tags that another raw format has borrowed stay as they were read.
  if (dngVersion == 0) return;
  // This runs before repairColor, which would otherwise find no illuminants in a draft file and
  // discard its second colour matrix.
  repairVersions(*this);
  if (uniqueCameraModel.empty()) uniqueCameraModel = "Digital Negative";
  if (cameraProfile.colorPlanes == 0) cameraProfile.colorPlanes = 1;
  if (CheckColorImage(cameraProfile.colorPlanes)) repairColor(*this);
  repairBaselines(*this);
}

bool NalvoDngShared::isValidDNG() const {
  if (dngVersion < kDngVersion1_0) return false;
  // The backward version decides, not the file's own. A 1.6 file that names 1.3 passes, but one
  // that names none was given 1.6 by repairVersions and is refused.
  if (dngBackwardVersion > kDngVersion1_4) Throw_dng_error(DngErrorCode::UnsupportedVersion);
  const uint32_t planes = cameraProfile.colorPlanes;
  if (!CheckColorImage(planes)) return true;

  // An absent calibration is fine. The shape is tested first, so only square matrices reach the
  // inversion.
  const auto isUsable = [&](const NalvoDngMatrix& calibration) {
    return calibration.isEmpty() ||
           (calibration.hasShape(planes, planes) && isInvertible(calibration));
  };
  // The balance is tested as a diagonal matrix, which a single gain of 0 makes singular.
  return isUsable(cameraCalibration1) && isUsable(cameraCalibration2) &&
         (analogBalance.isEmpty() || isInvertible(analogBalance.convertDiagonalMatrix()));
}

}  // namespace nalvo::dng
