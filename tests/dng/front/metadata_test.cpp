// The export of metadata, EXIF, GPS and the XMP location, against exiftool.
#include "dng/front/metadata.h"

#include <cstring>
#include <sstream>

#include "dng/front/decoded.h"
#include "dng/front/exif_fields.h"
#include "dng/front/value_export.h"
#include "support/allocation_failure.h"

namespace nalvo::dng {
namespace {

using namespace test;
using Texts = std::map<std::string, std::string>;

// Members are initialised in the order of their declaration, so the three records are zeroed
// before parseMetadata writes to them. With result declared first, their own initialisers would
// run after the parse and wipe what it had written.
struct Exported {
  explicit Exported(const Bytes& file)
      : result(parseMetadata(file.data(), file.size(), &metadata, &first, &second)) {}
  // The destructor frees the two blocks that the parse allocated, so a copy would free them a
  // second time.
  Exported(const Exported&) = delete;
  Exported& operator=(const Exported&) = delete;
  ~Exported() {
    // free takes null without harm, and null is what the zeroed record holds as long as no block
    // has been stored in it.
    std::free(metadata.mMakerNote);
    std::free(metadata.iptcBlock);
  }

  CPNalvoDngMetadata metadata{};
  CPNalvoDngExif first{};
  CPNalvoDngExif second{};
  const int32_t result;
};

// Each text and number by its field's name.
Texts textsOf(const CPNalvoDngExif& record) {
  // Collects the fields through the table of offsets, so a test can compare whole records or a
  // subset of them and a failure names the field.
  Texts texts;
  for (const ExifField& field : exifFields()) {
    const char* slot = reinterpret_cast<const char*>(&record) + field.offset;
    uint32_t number = 0;
    // Four bytes are copied whatever the kind of the field, and the number is dropped again for a
    // text. The copy avoids reading the record through a pointer of another type. Signed values
    // come out as unsigned: -1 becomes "4294967295".
    std::memcpy(&number, slot, sizeof number);
    texts[field.name] = field.kind == ExifField::Kind::Text ? slot : std::to_string(number);
  }
  return texts;
}

// Lets exiftool write the tags, so that neither their numbers nor their layout are our own.
Bytes taggedByExiftool(const Bytes& file, const std::string& assignments) {
  // The single dash makes exiftool read the file from its input and write the result to its
  // output. With -n it takes values as plain numbers instead of their printed names, and -m lets
  // it pass over minor errors. The assignments go into the command line as they are, so a value
  // with spaces has to arrive quoted.
  return runTool("exiftool -q -m -n " + assignments + " -", file);
}

// Reads "7/2" as 3.5 and "7" as 7, since stod stops at the slash. An unset "0/0" becomes NaN,
// which equals nothing, so it fails a comparison instead of passing as zero.
double valueOf(const std::string& text) {
  const size_t slash = text.find('/');
  return std::stod(text) / (slash == std::string::npos ? 1 : std::stod(text.substr(slash + 1)));
}

// Fields that hold one tag as it is, by the name of the tag where that is not the field's.
const Texts kTextFields = {{"ImageDescription", ""},
                           {"Make", ""},
                           {"Model", ""},
                           {"Software", ""},
                           {"Artist", ""},
                           {"Copyright", ""},
                           {"UserComment", ""},
                           {"CameraSerialNumber", ""},
                           {"LensMake", ""},
                           {"LensName", "LensModel"},
                           {"LensSerialNumber", ""},
                           {"OwnerName", ""},
                           {"GPSSatellites", ""},
                           {"GPSMapDatum", ""},
                           {"GPSProcessingMethod", ""},
                           {"GPSAreaInformation", ""},
                           {"InteroperabilityIndex", "InteropIndex"},
                           {"RelatedImageFileFormat", ""}};
// References that hold a single letter, compared as text. As in the other two tables, the key is
// the field's name without its leading m, and an empty value means that exiftool uses the same
// name for the tag.
const Texts kLetterFields = {
    {"GPSLatitudeRef", ""},     {"GPSLongitudeRef", ""},    {"GPSStatus", ""},
    {"GPSMeasureMode", ""},     {"GPSSpeedRef", ""},        {"GPSTrackRef", ""},
    {"GPSImgDirectionRef", ""}, {"GPSDestLatitudeRef", ""}, {"GPSDestLongitudeRef", ""},
    {"GPSDestBearingRef", ""},  {"GPSDestDistanceRef", ""}};
// Compared by value, because some of these fields hold a fraction as text and others an integer.
// The keys have to match the names in the field table to the letter, since the lookup by at()
// throws for a name that is not there. Where a field ends in 0 for the first of several parts, a
// whole number of degrees lands entirely in that part.
const Texts kNumberFields = {{"BrightnessValue", ""},
                             {"ExposureBiasValue", "ExposureCompensation"},
                             {"FocalLength", ""},
                             {"DigitalZoomRatio", ""},
                             {"ExposureIndex", ""},
                             {"SubjectDistance", ""},
                             {"Gamma", ""},
                             {"ExposureProgram", ""},
                             {"MeteringMode", ""},
                             {"LightSource", ""},
                             {"Flash", ""},
                             {"SensingMethod", ""},
                             {"ColorSpace", ""},
                             {"FileSource", ""},
                             {"SceneType", ""},
                             {"CustomRendered", ""},
                             {"ExposureMode", ""},
                             {"WhiteBalance", ""},
                             {"SceneCaptureType", ""},
                             {"GainControl", ""},
                             {"Contrast", ""},
                             {"Saturation", ""},
                             {"Sharpness", ""},
                             {"SubjectDistanceRange", ""},
                             {"SelfTimerMode", ""},
                             {"ImageNumber", ""},
                             {"FocalLengthIn35mmFilm", "FocalLengthIn35mmFormat"},
                             {"ISOSpeedRatings0", "ISO"},
                             {"SensitivityType", ""},
                             {"StandardOutputSensitivity", ""},
                             {"RecommendedExposureIndex", ""},
                             {"ISOSpeed", ""},
                             {"ISOSpeedLatitudeyyy", ""},
                             {"ISOSpeedLatitudezzz", ""},
                             {"CompresssedBitsPerPixel", "CompressedBitsPerPixel"},
                             {"PixelXDimension", "ExifImageWidth"},
                             {"PixelYDimension", "ExifImageHeight"},
                             {"FocalPlaneXResolution", ""},
                             {"FocalPlaneYResolution", ""},
                             {"FocalPlaneResolutionUnit", ""},
                             {"GPSAltitudeRef", ""},
                             {"GPSAltitude", ""},
                             {"GPSDOP", ""},
                             {"GPSSpeed", ""},
                             {"GPSTrack", ""},
                             {"GPSImgDirection", ""},
                             {"GPSDestBearing", ""},
                             {"GPSDestDistance", ""},
                             {"GPSDifferential", ""},
                             {"GPSHPositioningError", ""},
                             {"GPSLatitude0", "GPSLatitude"},
                             {"GPSLongitude0", "GPSLongitude"},
                             {"GPSDestLatitude0", "GPSDestLatitude"},
                             {"GPSDestLongitude0", "GPSDestLongitude"},
                             {"RelatedImageWidth", ""},
                             {"RelatedImageLength", "RelatedImageHeight"}};

// Gives each field a value of its own, so a tag that lands in a neighbour's field shows up as a
// mismatch in both.
TEST(Metadata, EachPlainTagReachesItsOwnField) {
  Texts values;
  std::string assignments;
  const auto assign = [&](const Texts& fields, auto valueFor) {
    for (const auto& [field, tag] : fields) {
      // The index is the number of values handed out so far, and it runs on from one table to the
      // next. The 56 numbers become 10 to 65, the 11 letters E to O (56 % 26 = 4) and the 18 texts
      // t67 to t84. A longer table shifts the values after it; more than 26 letters would repeat.
      const std::string value = valueFor(values.size());
      values["m" + field] = value;
      assignments += " -EXIF:" + (tag.empty() ? field : tag) + "=" + value;
    }
  };
  // Counting from 10 keeps the numbers away from zero, so a field that was left empty cannot match
  // by chance.
  assign(kNumberFields, [](size_t index) { return std::to_string(10 + index); });
  assign(kLetterFields, [](size_t index) { return std::string(1, 'A' + index % 26); });
  assign(kTextFields, [](size_t index) { return "t" + std::to_string(index); });

  for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    // The temporary lives until the end of the full expression, and textsOf copies into strings,
    // so nothing points into the freed record afterwards.
    const Texts texts =
        textsOf(Exported(taggedByExiftool(writeDng(bayerDng(8, 8), order), assignments)).second);
    for (const auto& [field, value] : values) {
      // The tables hold the names without the m that was put in front for the record.
      if (kNumberFields.contains(field.substr(1))) {
        EXPECT_EQ(valueOf(texts.at(field)), valueOf(value)) << field;
      } else {
        EXPECT_EQ(texts.at(field), value) << field;
      }
    }
  }
}

// The two numbers of TimeZoneOffset belong to different dates: 9 to DateTimeOriginal and -3 to
// ModifyDate. CreateDate has none and so shows -15:01, the same zone as the empty date of the
// first record.
TEST(Metadata, CompoundValuesHaveTheirTextForms) {
  const Bytes file = taggedByExiftool(
      writeDng(bayerDng(8, 8), ByteOrder::Big),
      "'-EXIF:ModifyDate=2024:05:17 09:30:01' '-EXIF:DateTimeOriginal=2023:04:16 08:29:02' "
      "'-EXIF:CreateDate=2022:03:15 07:28:03' '-EXIF:TimeZoneOffset=9 -3' -EXIF:ExposureTime=1/256 "
      "-EXIF:FNumber=1.78 -EXIF:ExposureCompensation=-1/3 -EXIF:ExifVersion=0231 "
      "'-EXIF:LensInfo=24 70 2.8 0' '-EXIF:SubjectArea=1 2 3' -EXIF:GPSLatitude=48.8575 "
      "-EXIF:GPSTimeStamp=07:08:09 -EXIF:GPSDateStamp=2024:05:17 '-EXIF:GPSVersionID=2 3 0 0' "
      "-EXIF:LensModel=" +
          std::string(300, 'x'));
  const Exported exported(file);
  const std::string date = "2023:04:16";
  // The storage info has to give the place of the date's text in the file. The search finds the
  // right one because no other tag here holds this date.
  const auto datePosition = std::search(file.begin(), file.end(), date.begin(), date.end());
  // Several values are derived. The time 1/256 is rounded to 1/250, and the shutter speed follows
  // the rounded time: log2(250) is 7.965784, where 1/256 would give 8. 1.78 becomes 18/10.
  // ExifVersion and GPSVersionID pack four bytes with the first one highest, so "0231" is
  // 0x30323331. The latitude 48.8575 splits into 48 degrees, 0.8575 * 60 = 51.45, thus 51 minutes,
  // and 0.45 * 60 = 27 seconds. The lens name of 300 letters is cut to 255.
  EXPECT_THAT(
      textsOf(exported.second),
      testing::IsSupersetOf(Texts{
          {"mDateTime", "2024-05-17T09:30:01-3:00"},
          {"mDateTimeOriginal", "2023-04-16T08:29:02+9:00"},
          {"mDateTimeOriginalStorageInfo", "1," + std::to_string(datePosition - file.begin())},
          {"mDateTimeDigitized", "2022-03-15T07:28:03-15:01"},
          {"mExposureTime", "1/250"},
          {"mShutterSpeedValue", "7965784/1000000"},
          {"mFNumber", "18/10"},
          {"mExposureBiasValue", "-1/3"},
          {"mExifVersion", std::to_string(0x30323331)},
          {"mLensInfo1", "70/1"},
          {"mLensInfo3", "0/0"},
          {"mLensName", std::string(255, 'x')},
          {"mLensNameWasReadFromExif", "1"},
          {"mSubjectAreaCount", "3"},
          {"mSubjectArea2", "3"},
          {"mGPSVersionID", std::to_string(0x02030000)},
          {"mGPSLatitude1", "51/1"},
          {"mGPSLatitude2", "27/1"},
          {"mGPSTimeStamp2", "9/1"},
          {"mGPSDateStamp", "2024:05:17"},
      }));
  // The tags above went to the second record, so the first one shows what a field without a tag
  // holds. That is not zero throughout: mFlash has all its bits set, and the missing date has the
  // offset 2^64 - 1, which is -1 read as unsigned.
  EXPECT_THAT(textsOf(exported.first), testing::IsSupersetOf(Texts{
                                           {"mMake", ""},
                                           {"mDateTime", "0000-00-00T00:00:00-15:01"},
                                           {"mDateTimeStorageInfo", "0,18446744073709551615"},
                                           {"mFlash", "4294967295"},
                                           {"mFlashMask", "65535"},
                                           {"mFNumber", "0/0"},
                                       }));

  CPNalvoDngExif alone{};
  EXPECT_EQ(parseExifInfo(file.data(), file.size(), &alone), 1);
  // The call for EXIF alone has to fill its record exactly as the full parse fills the second one,
  // field by field.
  EXPECT_EQ(textsOf(alone), textsOf(exported.second));
}

TEST(Metadata, SizesAndLevelsOfTheCorpusAgreeWithExiftool) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : corpusFiles("dng", ".dng")) {
    const decInfo info = sizeOf(readFile(path));
    // With -s3 exiftool prints bare values in the order of the options, so the list of our own
    // values below has to keep that order.
    std::istringstream answers(runToolForText(
        "exiftool -n -s3 -ImageWidth -ImageHeight -SamplesPerPixel -WhiteLevel '" + path + "'"));
    for (const double ours : {1.0 * info.width, 1.0 * info.height, 1.0 * info.SamplesPerPixel,
                              info.fileWhiteLevel[0]}) {
      // Stays at -1 when there is nothing left to read, which then shows as a mismatch. Extraction
      // stops at white space, so of several white levels the first is the one compared.
      double theirs = -1;
      answers >> theirs;
      EXPECT_EQ(ours, theirs) << path;
    }
  }
}

TEST(Metadata, BlocksAreCopiedForTheCaller) {
  DngDirectory dng = bayerDng(8, 8);
  // In a little-endian file the two longs are stored as the bytes 1 to 8, which is what the copied
  // block is compared with below.
  dng.set(Tag::Orientation, shorts({8})).set(Tag::Iptc, longs({0x04030201, 0x08070605}));
  dng.child(Tag::ExifIfd).set(Tag::MakerNote, bytes({9, 8, 7, 6, 5}, TagType::Undefined));
  // The maker note is in the file already, but it is exported only once MakerNoteSafety is 1.
  EXPECT_EQ(Exported(writeDng(dng)).metadata.mMakerNoteSize, 0U);

  const Bytes file = writeDng(dng.set(Tag::MakerNoteSafety, shorts({1})));
  const Exported exported(file);
  const CPNalvoDngMetadata& metadata = exported.metadata;
  // The stored orientation 8 comes out as 3, so the record counts orientations in another way than
  // the TIFF tag does.
  EXPECT_EQ(std::pair(metadata.mHasBaseOrientation, metadata.mBaseOrientation), std::pair(1U, 3U));
  EXPECT_TRUE(bytesMatch({metadata.mMakerNote, metadata.mMakerNoteSize}, Bytes{9, 8, 7, 6, 5}));
  EXPECT_TRUE(bytesMatch({metadata.iptcBlock, metadata.iptcSize}, Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  // The offset leads to the same block within the file: its eighth byte is 8.
  EXPECT_EQ(file.at(metadata.iptcOffset + 7), 8);

  // Makes the allocations of the parse fail in turn. A failure has to come back as a result, not
  // as an exception, and the destructor releases whatever had been allocated by then.
  failEachAllocation([&] { return Exported(file).result; },
                     [](int32_t result, bool failed) {
                       EXPECT_EQ(result, failed ? NALVO_DNG_ERROR_UNKNOWN : NALVO_DNG_OK);
                     });
}

TEST(Metadata, BothQuickFormsGiveTheUnclampedCropWithoutPixelData) {
  DngDirectory dng = bayerDng(40, 30);
  // The active area is 36 columns by 28 rows, and the crop is reported with that size at its
  // origin of 9, 1. Its right edge, 9 + 36 = 45, lies beyond the area and stays so, because these
  // calls do not fit the crop into it.
  dng.set(Tag::ActiveArea, shorts({2, 4, 30, 40})).set(Tag::DefaultCropOrigin, shorts({9, 1}));
  // The strip is said to start far beyond the end of this small file, so a call that went for the
  // pixels would fail.
  dng.set(Tag::StripOffsets, longs({1000000}));
  const Bytes file =
      writeDng(behind(previewDirectory(8, 6, 3, Compression::None).omit(Tag::NewSubFileType), dng));
  DngMetaInfo infos[2] = {};
  EXPECT_EQ(NDngParseMetaData(TempFile(file).c_str(), &infos[0]), 1);
  EXPECT_EQ(NDngParseMetaDataBA(file.data(), file.size(), &infos[1]), 1);
  for (const DngMetaInfo& info : infos) {
    EXPECT_STREQ(info.make, "Nalvo");
    EXPECT_THAT((std::array{info.imageWidth, info.imageHeight, info.cropX, info.cropY,
                            info.cropWidth, info.cropHeight}),
                testing::ElementsAre(40, 30, 9, 1, 36, 28));
  }

  // The order matters here: valid is still 1 from the call above. Null input returns 0 and leaves
  // the record as it was, while a TIFF without DngVersion also returns 0 but clears valid.
  EXPECT_EQ(NDngParseMetaDataBA(nullptr, 10, &infos[0]), 0);
  EXPECT_EQ(infos[0].valid, 1);
  const Bytes tiff = writeDng(dng.omit(Tag::DngVersion));
  EXPECT_EQ(NDngParseMetaDataBA(tiff.data(), tiff.size(), &infos[0]), 0);
  EXPECT_EQ(infos[0].valid, 0);
  EXPECT_EQ(NDngParseMetaData("/no/such/file", &infos[0]), NALVO_DNG_ERROR_UNKNOWN);
}

TEST(Metadata, TheXmpPacketIsLocatedOnlyInsideTheSource) {
  int64_t offset = 0;
  int32_t size = 0;
  CPNalvoDngExif exif{};
  const auto locate = [&](const Bytes& file) {
    return parseXMPBuffer(file.data(), file.size(), &offset, &size, &exif);
  };
  DngDirectory dng = bayerDng(8, 8);
  EXPECT_EQ(locate(writeDng(dng)), 0);
  const Bytes file = taggedByExiftool(writeDng(dng), "-XMP:Title=Dunes");
  // An assertion, because offset and size are used to cut the file below and mean something only
  // after a 1.
  ASSERT_EQ(locate(file), 1);
  EXPECT_TRUE(
      bytesMatch(ByteSpan(file).subspan(offset, size), runTool("exiftool -b -XMP -", file)));
  EXPECT_STREQ(exif.mMake, "Nalvo");
  // The tag claims 100000 bytes, more than the file has, so the packet counts as absent rather
  // than being cut short.
  EXPECT_EQ(locate(writeDng(dng.set(Tag::Xmp, claim(TagType::Byte, 100000)))), 0);
}

TEST(Metadata, PrintsXmpInEscapedLines) {
  // Covers the ways a line can end or change: the control character is printed as \001, the
  // newline starts a new line, and the zero byte ends the output before "unseen". The 125 letters
  // split into 123 and 2, as a full line has 128 characters with its "XMP: " prefix.
  const std::string xmp = "a\x01\n" + std::string(125, 'b') + '\0' + "unseen";
  NalvoDngStream stream(xmp.data(), xmp.size());
  testing::internal::CaptureStdout();
  printXMP(stream, xmp.size());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "XMP: a\\001\nXMP: " + std::string(123, 'b') + "\nXMP: bb\n");
}

TEST(Metadata, TheSignOfAZoneGoesWithItsHours) {
  // Minus 30 minutes is 0 hours and 30 minutes, and since the sign is taken from the hours the
  // text reads +0:30. The struct keeps the -30 and also the subseconds, which the text leaves out.
  const NalvoDngDateTimeInfo info{false, {2001, 2, 3, 4, 5, 6}, "25", -30};
  DngText text;
  convertDateTimeInfoClass2Char(text, &info);
  EXPECT_STREQ(text, "2001-02-03T04:05:06+0:30");
  CPNalvoDngDateTimeInfo record;
  convertDateTimeInfoClass2Struct(&record, &info);
  EXPECT_EQ(std::tuple(record.second, std::string(record.subseconds), record.timeZoneMinutes),
            std::tuple(6U, "25", -30));
}

}  // namespace
}  // namespace nalvo::dng
