// The EXIF tags that are more than a copied value, and the completion of the model.
#include "dng/container/exif.h"

#include "dng/container/parsed.h"

namespace nalvo::dng {
namespace {

using namespace test;
using namespace std::string_literals;

// Checks EXIF tags whose stored form has to be decoded, and fields that are completed from other
// tags. The given tags replace the whole content of the named child directory in a small raw file,
// which is then written, walked and completed by parsed(). The returned model thus shows the
// result of both steps.
NalvoDngExif exifWith(const std::map<Tag, TagValue>& tags, Tag directory = Tag::ExifIfd) {
  DngDirectory dng = bayerDng(10, 8);
  dng.child(directory).tags = tags;
  return parsed(dng).exif;
}

// Stores the text byte for byte, so that nulls inside it and a missing one at its end stay as
// written.
TagValue raw(const std::string& text, TagType type) {
  return bytes(Bytes(text.begin(), text.end()), type);
}

TEST(Exif, CommentsAreReadByTheirCharacterCode) {
  // The first eight bytes name the character code. The ASCII code is matched whatever its case,
  // and its text is kept with its last space and bytes above 127. With eight zeros the text ends
  // at the first null and must be plain ASCII. "ASCII" alone is shorter than the code field.
  const std::pair<std::string, std::string> cases[] = {
      {"ascii\0\0\0caf\xC3\xA9 "s, "caf\xC3\xA9 "},
      {"\0\0\0\0\0\0\0\0plain\0rest"s, "plain"},
      {"\0\0\0\0\0\0\0\0caf\xC3\xA9"s, ""},
      {"UNICODE\0a\0b\0"s, ""},
      {"ASCII", ""},
  };
  for (const auto& [stored, text] : cases) {
    EXPECT_EQ(exifWith({{Tag::UserComment, raw(stored, TagType::Undefined)}}).userComment, text);
  }
}

TEST(Exif, CopyrightHoldsUpToTwoTexts) {
  // A null separates the two texts, and the last one may lack its own terminator.
  const std::array<std::string, 3> cases[] = {
      {"Ann\0Bob\0"s, "Ann", "Bob"}, {"Ann", "Ann", ""}, {"A\0"s, "A", ""}, {"A", "A", ""}};
  for (const auto& [stored, first, second] : cases) {
    const NalvoDngExif exif = parsed(dngWith({{Tag::Copyright, raw(stored, TagType::Ascii)}})).exif;
    EXPECT_EQ(exif.copyright, first);
    EXPECT_EQ(exif.editorCopyright, second);
  }
}

TEST(Exif, DatesAreValidBlankOrLeftOut) {
  const struct {
    const char* text;
    NalvoDngDateTime value;
    bool isTaken;
  } cases[] = {
      {"2021:03:04 05:06:07", {2021, 3, 4, 5, 6, 7}, true},
      {"2021 3 4           ", {2021, 3, 4, 0, 0, 0}, true},
      {"0000:00:00 00:00:00", {}, true},
      {"2021:13:04 05:06:07", {}, false},
      {"2021:03:04", {}, false},
  };
  for (const auto& [text, value, isTaken] : cases) {
    const NalvoDngExif exif = exifWith({{Tag::DateTimeOriginal, ascii(text)}});
    EXPECT_EQ(exif.dateTimeOriginal.info.dateTime, value) << text;
    EXPECT_EQ(exif.dateTimeOriginal.storage.isValid(), isTaken) << text;
    // No test case sets dateTime itself; it is filled from the original date.
    EXPECT_EQ(exif.dateTime.info.dateTime, value) << text;
  }
  // The offset is in hours, and INT32_MIN * 60 does not fit 32 bits; wrapped, it would look like a
  // valid 0.
  EXPECT_EQ(exifWith({{Tag::TimeZoneOffset, slongs({0, INT32_MIN})}}).dateTime.info.timeZoneMinutes,
            INT32_MIN);
}

TEST(Exif, AMissingIsoRatingComesFromTheOtherMeasures) {
  // A rating of 0 or 65535 gives way to the measure that the sensitivity type names; 100 stands as
  // it is. Type 8 names none, so 0 falls back to the exposure index, 101/2 = 50.5, rounded to 51.
  // With type 0 the 65535 stays.
  const std::array<uint16_t, 3> ratingTypeResult[] = {
      {65535, 2, 6400}, {0, 5, 3200}, {0, 3, 1600}, {100, 7, 100}, {0, 8, 51}, {65535, 0, 65535}};
  for (const auto& [rating, type, result] : ratingTypeResult) {
    const NalvoDngExif exif = exifWith({{Tag::IsoSpeedRatings, shorts({rating})},
                                        {Tag::SensitivityType, shorts({type})},
                                        {Tag::RecommendedExposureIndex, longs({6400})},
                                        {Tag::StandardOutputSensitivity, longs({3200})},
                                        {Tag::IsoSpeed, longs({1600})},
                                        {Tag::ExposureIndex, rationals({101, 2})}});
    EXPECT_EQ(exif.isoSpeedRatings[0], result) << rating << " " << type;
  }
}

TEST(Exif, TheCfaPatternIsStoredByColumns) {
  const NalvoDngExif exif =
      exifWith({{Tag::ExifCfaPattern, bytes({0, 3, 0, 2, 1, 2, 3, 4, 5, 6}, TagType::Undefined)}});
  EXPECT_EQ(exif.cfaRepeat, (PatternSize{2, 3}));
  EXPECT_THAT(exif.cfaPattern[1], testing::ElementsAre(2, 4, 6, 255, 255, 255, 255, 255));
}

TEST(Exif, TheUniqueIdIsThirtyTwoHexDigits) {
  const auto lastByte = [](const char* id) {
    // The last byte shows whether the id was refused as a whole: a bad first digit or a missing
    // one must clear it too.
    return exifWith({{Tag::ImageUniqueId, ascii(id)}}).imageUniqueId.bytes.back();
  };
  EXPECT_EQ(lastByte("000102030405060708090a0b0c0d0eFe"), 0xFE);
  EXPECT_EQ(lastByte("g00102030405060708090a0b0c0d0eFe"), 0);
  EXPECT_EQ(lastByte("00102030405060708090a0b0c0d0eFe"), 0);
}

TEST(Exif, GpsTagsWithoutAFixAreDropped) {
  const GpsInfo gps = exifWith({{Tag::GpsVersionId, bytes({2, 3, 0, 0})},
                                {Tag::GpsAltitudeRef, bytes({1})},
                                {Tag::GpsAltitude, longs({12})},
                                {Tag::GpsLatitude, rationals({1, 1, 2, 1})}},
                               Tag::GpsIfd)
                          .gps;
  EXPECT_EQ(gps.versionId, 0U);
  EXPECT_EQ(gps.altitudeRef, kNotGiven);
}

TEST(Exif, OfTheSubIfdsOnlyTheMainImageDescribesTheSensor) {
  DngDirectory ifd0 = dngWith({{Tag::NewSubFileType, longs({1})}});
  ifd0.subIfds.resize(2);
  ifd0.subIfds[0].set(Tag::NewSubFileType, longs({0})).set(Tag::EpSensingMethod, shorts({2}));
  ifd0.subIfds[1].set(Tag::NewSubFileType, longs({1})).set(Tag::EpSensingMethod, shorts({3}));
  // The second sub-IFD is a preview, so its value 3 must not replace the main image's 2.
  EXPECT_EQ(parsed(ifd0).exif.sensingMethod, 2U);
}

}  // namespace
}  // namespace nalvo::dng
