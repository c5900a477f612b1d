// Which tags make up a camera profile, and the blocks that hold extra profiles.
#include "dng/container/camera_profile_info.h"

#include <algorithm>

#include "dng/base/errors.h"
#include "dng/container/field_table.h"
#include "dng/container/matrix_tags.h"

namespace nalvo::dng {
namespace {

using Profile = NalvoDngCameraProfileInfo;

// Fills a camera profile one field at a time from a table that pairs tags with readers. parseTag
// applies that table to a single field, and parseExtended walks the directory of a separate block
// and passes its entries to the same parseTag. Order matters: the first colour matrix sets the
// plane count that the other matrices are read with, and tables are checked against the divisions
// read so far. Those tables are kept as locations, with the byte order needed to read them later.
constexpr uint32_t kXyzComponents = 3;

// The first colour matrix tells how many colour planes the file has.
bool readColorMatrix(const Field& field, Profile& profile, NalvoDngMatrix& matrix) {
  if (profile.colorPlanes == 0) {
    // Each plane has three values, so a count of 9 means three planes. Once set, the number stays,
    // and later matrices are read with it.
    profile.colorPlanes = std::min(field.entry.count / kXyzComponents, kMaxColorPlanes);
  }
  return CheckColorImage(profile.colorPlanes) &&
         ParseMatrixTag(field.stream, field.entry, profile.colorPlanes, kXyzComponents, matrix);
}

bool readColorMatrix1(const Field& field, Profile& profile) {
  return readColorMatrix(field, profile, profile.colorMatrix1);
}

// A second matrix without a first stands in for it.
bool readColorMatrix2(const Field& field, Profile& profile) {
  // A plane count of zero shows that no colour matrix has come yet. The choice is made before the
  // call, since readColorMatrix sets the count.
  return readColorMatrix(field, profile,
                         profile.colorPlanes == 0 ? profile.colorMatrix1 : profile.colorMatrix2);
}

template <NalvoDngMatrix Profile::*kMatrix>
bool readCameraToXyz(const Field& field, Profile& profile) {
  // The two sizes are passed the other way round than in readColorMatrix, as these matrices lead
  // from camera planes to XYZ.
  return CheckColorImage(profile.colorPlanes) &&
         ParseMatrixTag(field.stream, field.entry, kXyzComponents, profile.colorPlanes,
                        profile.*kMatrix);
}

// Data that was taken under other divisions is dropped, so a table always fills its divisions.
template <HueSatDivisions Profile::*kDivisions, FieldLocation Profile::*... kTables>
bool readDivisions(const Field& field, Profile& profile) {
  HueSatDivisions& divisions = profile.*kDivisions;
  // The braces make the reads run from left to right, in file order. A field of only two values
  // leaves the third division at 1.
  divisions = {field.nextUnsigned(), field.nextUnsigned(),
               field.entry.count >= 3 ? field.nextUnsigned() : 1};
  for (FieldLocation* table : {&(profile.*kTables)...}) {
    if (!divisions.isFilledBy(table->count)) *table = {};
  }
  return true;
}

template <HueSatDivisions Profile::*kDivisions, FieldLocation Profile::*kTable>
bool readTable(const Field& field, Profile& profile) {
  // The count is judged by the divisions held at this moment, so the field with the divisions has
  // to be read before its data.
  if (!(profile.*kDivisions).isFilledBy(field.entry.count)) return false;
  // Only the place of the values is kept, so the byte order has to be remembered along with it.
  profile.bigEndian = field.stream.isBigEndian();
  return field.read(profile.*kTable);
}

// At least two points of two coordinates each.
bool readToneCurve(const Field& field, Profile& profile) {
  // Six values make three points, while five would leave half a point and are refused.
  if (field.entry.count < 4 || field.entry.count % 2 != 0) return false;
  profile.bigEndian = field.stream.isBigEndian();
  return field.read(profile.toneCurve);
}

constexpr Expect kFloats{TagType::Float};
constexpr auto kMap = &Profile::hueSatMapDivisions;
constexpr auto kLook = &Profile::lookTableDivisions;

// A new table needs a rule for its data and also a place in the readDivisions rule of its
// divisions. Without the latter, its old location would survive a change of divisions.
constexpr FieldRule<Profile> kRules[] = {
    {Tag::UniqueCameraModel, into<&Profile::uniqueCameraModel>},
    {Tag::ProfileCalibrationSignature, into<&Profile::calibrationSignature>},
    {Tag::ProfileName, into<&Profile::name>},
    {Tag::ProfileCopyright, into<&Profile::copyright>},
    {Tag::ProfileEmbedPolicy, into<&Profile::embedPolicy>},

    {Tag::CalibrationIlluminant1, into<&Profile::calibrationIlluminant1>},
    {Tag::CalibrationIlluminant2, into<&Profile::calibrationIlluminant2>},
    {Tag::ColorMatrix1, readColorMatrix1},
    {Tag::ColorMatrix2, readColorMatrix2},
    {Tag::ReductionMatrix1, readCameraToXyz<&Profile::reductionMatrix1>},
    {Tag::ReductionMatrix2, readCameraToXyz<&Profile::reductionMatrix2>},
    {Tag::ForwardMatrix1, readCameraToXyz<&Profile::forwardMatrix1>},
    {Tag::ForwardMatrix2, readCameraToXyz<&Profile::forwardMatrix2>},

    {Tag::ProfileHueSatMapDims,
     readDivisions<kMap, &Profile::hueSatMapData1, &Profile::hueSatMapData2>},
    {Tag::ProfileHueSatMapData1, readTable<kMap, &Profile::hueSatMapData1>, kFloats},
    {Tag::ProfileHueSatMapData2, readTable<kMap, &Profile::hueSatMapData2>, kFloats},
    {Tag::ProfileHueSatMapEncoding, into<&Profile::hueSatMapEncoding>},
    {Tag::ProfileLookTableDims, readDivisions<kLook, &Profile::lookTableData>},
    {Tag::ProfileLookTableData, readTable<kLook, &Profile::lookTableData>, kFloats},
    {Tag::ProfileLookTableEncoding, into<&Profile::lookTableEncoding>},

    {Tag::ProfileToneCurve, readToneCurve, kFloats},
    {Tag::BaselineExposureOffset, into<&Profile::baselineExposureOffset>},
    {Tag::DefaultBlackRender, into<&Profile::defaultBlackRender>},
};

// A block is laid out as a TIFF file of one directory, with a magic of its own.
bool readBlock(NalvoDngStream& stream, Profile& profile) {
  constexpr uint16_t kProfileMagic = 0x4352;
  // Offsets in a block count from its own first byte. In a block at 1000, a stored offset of 8
  // puts the directory at 1008, and readTagEntry gets the same base.
  const uint64_t start = stream.mPosition;
  if (!readByteOrderMark(stream)) return false;
  profile.bigEndian = stream.isBigEndian();
  if (stream.get_NMUINT16() != kProfileMagic) return false;

  const uint64_t directory = start + stream.get_NMUINT32();
  stream.mPosition = directory;
  const uint32_t entryCount = stream.get_NMUINT16();
  RepeatLimit repeats;
  for (uint32_t i = 0; i < entryCount; ++i) {
    const TagEntry entry = readTagEntry(stream, directory, i, start, ParentCode::Ifd0);
    // Readers start at the current position, so the stream is moved to the values first. The next
    // entry is found from directory and i, wherever a reader stops.
    stream.mPosition = entry.position;
    // The result is ignored on purpose of the loop: a field that is turned down does not end the
    // block.
    if (repeats.admits(entry.tag)) profile.parseTag(stream, entry);
  }
  return entryCount != 0;
}

}  // namespace

bool HueSatDivisions::isFilledBy(uint32_t count) const {
  constexpr uint32_t kFloatsPerEntry = 3;
  // Refusing zero saturations here also keeps sats - 1 from wrapping below.
  if (sats == 0 || count % kFloatsPerEntry != 0) return false;
  // Dividing cannot wrap where multiplying the three divisions would.
  const uint32_t entries = count / kFloatsPerEntry;
  const uint64_t entriesPerSat = uint64_t{hues} * vals;
  // With no hues or no values, the divisions below would be by zero, and only an empty table fits.
  if (entriesPerSat == 0) return entries == 0;
  const uint64_t storedSats = entries / entriesPerSat;
  // A table may be one saturation short. For 90 hues, 30 saturations and 1 value, 8100 floats are
  // 2700 entries or 30 saturations, and 7830 floats give 29; both pass.
  return entries % entriesPerSat == 0 && (storedSats == sats || storedSats == sats - 1);
}

bool NalvoDngCameraProfileInfo::parseTag(NalvoDngStream& stream, const TagEntry& entry) {
  return takeField(kRules, {stream, entry}, *this);
}

bool NalvoDngCameraProfileInfo::parseExtended(const NalvoDngStream& stream) {
  // Works on a copy, so the caller's position and byte order stay as they were.
  NalvoDngStream block = stream;
  try {
    return readBlock(block, *this);
  } catch (const NalvoDngException&) {
    // A block that ends early or is malformed costs only this profile. Fields read before the
    // failure remain in the object, so a false result means its contents are incomplete.
    return false;
  }
}

}  // namespace nalvo::dng
