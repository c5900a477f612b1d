// Versions, colour data and camera profiles of the file as a whole.
#include "dng/container/shared.h"

#include "dng/container/parsed.h"

namespace nalvo::dng {
namespace {

using namespace test;

// Writes a DNG with the given tags on top of the builder's defaults, parses it and hands back the
// part that describes the whole file. The result is returned by value, so it outlives the parsed
// file, which is gone at the end of the statement.
NalvoDngShared sharedWith(const std::map<Tag, TagValue>& tags) {
  return parsed(dngWith(tags)).shared;
}

// Nine values in row order, so diagonal(2) is the matrix that NalvoDngMatrix3x3(2, 2, 2) stands
// for below, and diagonal(0) is one without an inverse.
TagValue diagonal(double entry) { return doubles({entry, 0, 0, 0, entry, 0, 0, 0, entry}); }

TEST(Shared, RepairsVersionsAndRefusesNewerOnes) {
  EXPECT_EQ(sharedWith({{Tag::DngVersion, bytes({1, 1, 2, 0})}}).dngBackwardVersion,
            kDngVersion1_1);

  // A version below 1.0 is repaired rather than refused: the file counts as valid, and its first
  // light reads 17 although no tag sets it here.
  const NalvoDngShared draft = sharedWith({{Tag::DngVersion, bytes({0, 9, 0, 0})}});
  EXPECT_TRUE(draft.isValidDNG());
  EXPECT_EQ(draft.cameraProfile.calibrationIlluminant1, 17U);

  // Both the parse and the validity check run inside errorOf, so an error from either is caught.
  // DngVersion stays at 1.6 in both calls, which leaves the backward version as the one thing that
  // decides.
  const auto validityWith = [](const Bytes& backward) {
    return errorOf([&] {
      sharedWith(
          {{Tag::DngVersion, bytes({1, 6, 0, 0})}, {Tag::DngBackwardVersion, bytes(backward)}})
          .isValidDNG();
    });
  };
  EXPECT_EQ(validityWith({1, 4, 0, 0}), DngErrorCode::None);
  EXPECT_EQ(validityWith({1, 4, 0, 1}), DngErrorCode::UnsupportedVersion);
}

TEST(Shared, CalibrationsAndTheAnalogBalanceMustBeInvertible) {
  EXPECT_TRUE(sharedWith({{Tag::CameraCalibration2, diagonal(2)}}).isValidDNG());
  // A single 0 among the three balance factors is enough to refuse the file, just as a matrix of
  // zeros is.
  EXPECT_FALSE(sharedWith({{Tag::CameraCalibration2, diagonal(0)}}).isValidDNG());
  EXPECT_FALSE(sharedWith({{Tag::AnalogBalance, doubles({1, 0, 1})}}).isValidDNG());
  // Four values make no 3 x 3 matrix, so these zeros must not be taken for a calibration without
  // an inverse.
  EXPECT_TRUE(sharedWith({{Tag::CameraCalibration1, doubles({0, 0, 0, 0})}}).isValidDNG());
}

TEST(Shared, ASecondColorMatrixNeedsItsOwnLight) {
  // The light of the first matrix is left unset in these calls. What varies is the first matrix
  // and the number of the second light.
  const auto profileWith = [](const TagValue& first, uint16_t secondLight) {
    return sharedWith({{Tag::ColorMatrix1, first},
                       {Tag::ColorMatrix2, diagonal(2)},
                       {Tag::CalibrationIlluminant2, shorts({secondLight})}})
        .cameraProfile;
  };
  EXPECT_EQ(profileWith(diagonal(1), 17).colorMatrix2, NalvoDngMatrix3x3(2, 2, 2));
  // The same two matrices as above: with 17 the second one is kept, with 21 it has to be dropped.
  EXPECT_TRUE(profileWith(diagonal(1), 21).colorMatrix2.isEmpty());
  // Without a first matrix the second moves into its place, so colorMatrix1 holds the entries 2
  // that were stored under ColorMatrix2.
  EXPECT_EQ(profileWith({}, 17).colorMatrix1, NalvoDngMatrix3x3(2, 2, 2));
}

TEST(Shared, OldCalibrationsShareASignature) {
  const NalvoDngShared shared = sharedWith({{Tag::CameraCalibration1, diagonal(1)},
                                            {Tag::CameraCalibration2, diagonal(1)},
                                            {Tag::CalibrationIlluminant1, shorts({17})},
                                            {Tag::CalibrationIlluminant2, shorts({21})}});
  // Neither signature is set as a tag here, so the parse itself has to give the camera and its
  // profile the same text.
  EXPECT_NE(shared.cameraCalibrationSignature, "");
  EXPECT_EQ(shared.cameraCalibrationSignature, shared.cameraProfile.calibrationSignature);
}

TEST(Shared, KeepsFourPairsOfANoiseProfile) {
  const auto offsetsOf = [](const std::vector<double>& values) {
    return sharedWith({{Tag::NoiseProfile, doubles(values)}}).noiseProfileOffsets;
  };
  // The values are pairs whose second number is the offset. Ten values make five pairs; the offset
  // 9 of the fifth is cut off.
  EXPECT_THAT(offsetsOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), testing::ElementsAre(1, 3, 5, 7));
  // An odd count spoils the whole profile: not even the complete pair (0, 1) is kept.
  EXPECT_THAT(offsetsOf({0, 1, 2}), testing::IsEmpty());
}

TEST(Shared, ReadsExtraProfilesInTheirOwnByteOrderAndSkipsDamagedOnes) {
  DngDirectory profile;
  profile.set(Tag::ProfileName, ascii("Portrait")).set(Tag::ColorMatrix1, diagonal(3));
  // A camera profile is laid out like a small TIFF with 0x4352 as its magic number. The second
  // block keeps the builder's default header and so must not be read as a profile.
  const Bytes good = writeDng(profile, ByteOrder::Little, 0x4352);
  const Bytes wrongMagic = writeDng(profile);

  // The builder puts the first strip right behind the header.
  DngDirectory dng = bayerDng(10, 8);
  // The two blocks take the place of the image data, which puts them at known offsets: 8 for the
  // good one, 8 + good.size() for the other.
  dng.image->chunks = {good, wrongMagic};
  const auto second = static_cast<uint32_t>(8 + good.size());
  // The good profile is named last. Reaching it proves that neither the wrong magic number nor the
  // offset past the end of the file stops the reading of the list.
  dng.set(Tag::ExtraCameraProfiles, longs({second, 1000000, 8}));
  dng.set(Tag::ProfileEmbedPolicy, longs({3}));
  const NalvoDngShared shared = parsed(dng).shared;
  ASSERT_EQ(shared.extraCameraProfiles.size(), 1U);
  EXPECT_EQ(shared.extraCameraProfiles[0].name, "Portrait");
  EXPECT_EQ(shared.extraCameraProfiles[0].colorMatrix1, NalvoDngMatrix3x3(3, 3, 3));
  EXPECT_EQ(shared.cameraProfile.embedPolicy, 3U);
}

TEST(CameraProfileInfo, ATableAlwaysFillsItsDivisions) {
  NalvoDngCameraProfileInfo profile;
  // Feeds one tag straight to the profile, with the value's bytes as the stream and 0 as the
  // offset. The answer tells whether the tag was taken.
  const auto offer = [&](Tag tag, const TagValue& value) {
    NalvoDngStream stream(value.data.data(), value.data.size());
    return profile.parseTag(stream, {{value.type, value.count, 0}, ParentCode::Ifd0, tag});
  };
  // An entry of a table is three floats, so 6 x 3 divisions need 54 of them. A table may also
  // leave out one of the 3 saturation steps, which makes 6 x 2 x 3 = 36. The 18 floats of the
  // first offer fit neither form.
  offer(Tag::ProfileHueSatMapDims, longs({6, 3}));
  EXPECT_FALSE(offer(Tag::ProfileHueSatMapData1, claim(TagType::Float, 6 * 1 * 3)));
  EXPECT_TRUE(offer(Tag::ProfileHueSatMapData1, claim(TagType::Float, 6 * 2 * 3)));
  EXPECT_TRUE(offer(Tag::ProfileHueSatMapData2, claim(TagType::Float, 6 * 3 * 3)));

  // New divisions are checked against tables that are already there. For 6 x 4 the counts are 72
  // or, with one step left out, 54: the first table with its 36 is dropped and the second stays.
  offer(Tag::ProfileHueSatMapDims, longs({6, 4, 1}));
  EXPECT_EQ(profile.hueSatMapData1.count, 0U);
  EXPECT_EQ(profile.hueSatMapData2.count, 54U);

  // In 32 bits this product is 6.
  offer(Tag::ProfileLookTableDims, longs({(1U << 31) + 1, 2, 1}));
  // (2^31 + 1) x 2 x 3 is 12884901894, three times 2^32 and 6 more. The claim of 6 floats must be
  // held against the full product.
  EXPECT_FALSE(offer(Tag::ProfileLookTableData, claim(TagType::Float, 6)));
}

}  // namespace
}  // namespace nalvo::dng
