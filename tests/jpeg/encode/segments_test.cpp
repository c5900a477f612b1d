// The EXIF segment, read back by exiftool, and the segments that no encode writes by itself.
#include <gmock/gmock.h>

#include "jpeg/encode/markers/exif_writer.h"
#include "jpeg/encode/markers/segments.h"
#include "support/encode_fixtures.h"
#include "support/jpeg_fixtures.h"

namespace nalvo::test {
namespace {

using namespace encode;

// Builds EXIF bodies directly and through full encodes, and checks their bytes, sizes and tags.
// This helper asks exifBodySize for the room and requires the writer to fill exactly that much;
// encodeWith puts the segment into a small picture and compares the single and the parallel
// encoder. Further tests probe the largest body that fits and call two marker writers on an
// otherwise empty encoder.
Bytes bodyOf(const ExifInfo& exif) {
  Bytes body(exifBodySize(exif), 0xEE);
  EXPECT_EQ(__ruv_CreateExif(body.data(), &exif), body.size());
  return body;
}

// A segment with a date holds the time of the encode, so the parallel encode is compared with
// single ones made in the same second, before and after it.
Bytes encodeWith(const ExifInfo& exif) {
  RawPicture picture(NALVO_COLOR_RGBA8888, 4, 512);
  picture.exif = &exif;
  for (int attempt = 1;; ++attempt) {
    const Bytes jpeg = encodeJpeg(picture);
    const Bytes parallel = encodeJpegInParallel(picture);
    // The third attempt is judged even if the clock moved on, so the loop ends.
    if (encodeJpeg(picture) == jpeg || attempt == 3) {
      EXPECT_EQ(parallel, jpeg);
      return jpeg;
    }
  }
}

TEST(ExifWriter, SmallBodiesAreExact) {
  ExifInfo exif{};
  // Even an empty record has 44 bytes: 8 of header and two directories of 2 + 12 + 4. The first
  // entry points to the second directory at 8 + 18 = 26.
  EXPECT_EQ(bodyOf(exif),
            (Bytes{'I', 'I', 42,   0,    8, 0, 0, 0,                                 //
                   1,   0,   0x69, 0x87, 4, 0, 1, 0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0,  //
                   1,   0,   0x03, 0xA4, 3, 0, 1, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0}));
  exif.orientation = 6;
  // One more directory entry adds 12 bytes.
  EXPECT_EQ(bodyOf(exif).size(), 56U);

  char model[] = "abc";  // stands in its entry, and again among the values
  exif.model = model;
  const Bytes body = bodyOf(exif);
  // The text takes 4 bytes with its terminator, on top of its 12-byte entry.
  EXPECT_EQ(body.size(), 56U + 12 + 4);
  // The model is the first entry, at 10, and its value field lies 8 bytes in. The values begin
  // behind three entries, at 8 + 2 + 36 + 4 = 50.
  EXPECT_STREQ(reinterpret_cast<const char*>(&body[18]), model);
  EXPECT_STREQ(reinterpret_cast<const char*>(&body[50]), model);
}

TEST(ExifWriter, EveryFieldReadsBack) {
  char make[] = "Maker", model[] = "M1", method[] = "NETWORK-FIX";
  const Bytes thumbnail = makeJpeg(16, 8);
  // Angles are degrees, minutes and seconds as fractions: 12 and 30/60 read back as 12.5, 3 and
  // 15/60 as 3.25, and the altitude 101/2 as 50.5.
  GpsInfo gps = {{}, "S",      {{12, 1}, {30, 1}, {0, 1}}, "W",     {{3, 1}, {15, 1}, {0, 1}},
                 1,  {101, 2}, {{4, 1}, {5, 1}, {6, 1}},   nullptr, method,
                 {}};
  ExifInfo exif{};
  exif.make = make;
  exif.model = exif.dateTimeOriginal = model;
  exif.orientation = 6;
  exif.xResolution = {72, 1};
  exif.yResolution = {96, 1};
  exif.resolutionUnit = exif.ycbcrPositioning = 2;
  exif.exposureTime = {1, 8};
  exif.fNumber = {9, 5};
  exif.isoSpeed = 400;
  exif.flash = 9;
  exif.focalLength = {43, 10};
  exif.whiteBalance = 1;
  exif.gps = &gps;
  exif.thumbnail = {1,       16,     8, 6, 0, uint32_t(thumbnail.size()), 0, 0, 0, thumbnail.data(),
                    {30, 1}, {40, 1}};
  const Bytes jpeg = encodeWith(exif);
  EXPECT_NO_THROW(decodeStrictly(jpeg));
  EXPECT_EQ(runTool("exiftool -b -ThumbnailImage -", jpeg), thumbnail);

  // The switches ask for plain numbers and for the directory before each tag, which separates the
  // resolution of the picture from that of the thumbnail.
  const std::string tags = runToolForText("exiftool -a -n -G1 -args -EXIF:all -", jpeg);
  for (const std::string line : {"IFD0:Make=Maker",
                                 "IFD0:Model=M1",
                                 "IFD0:Orientation=6",
                                 "IFD0:XResolution=72",
                                 "IFD0:YResolution=96",
                                 "IFD0:ResolutionUnit=2",
                                 "IFD0:YCbCrPositioning=2",
                                 "ExifIFD:ExposureTime=0.125",
                                 "ExifIFD:FNumber=1.8",
                                 "ExifIFD:ISO=400",
                                 "ExifIFD:Flash=9",
                                 "ExifIFD:FocalLength=4.3",
                                 "ExifIFD:WhiteBalance=1",
                                 "GPS:GPSLatitudeRef=S",
                                 "GPS:GPSLatitude=12.5",
                                 "GPS:GPSLongitudeRef=W",
                                 "GPS:GPSLongitude=3.25",
                                 "GPS:GPSAltitudeRef=1",
                                 "GPS:GPSAltitude=50.5",
                                 "GPS:GPSTimeStamp=04:05:06",
                                 "GPS:GPSProcessingMethod=NETWORK-FIX",
                                 "IFD1:ImageWidth=16",
                                 "IFD1:ImageHeight=8",
                                 "IFD1:Compression=6",
                                 "IFD1:XResolution=30",
                                 "IFD1:YResolution=40"}) {
    // The line end keeps a longer value, such as 60 for 6, from matching.
    EXPECT_THAT(tags, testing::HasSubstr(line + "\n"));
  }
  // The tag holds the time of the encode, so only its shape can be checked.
  EXPECT_THAT(tags, testing::ContainsRegex("ModifyDate=2[0-9]{3}(:[0-9]{2}){2} [0-9:]{8}\n"));
}

TEST(ExifWriter, WhatOutgrowsTheSegmentIsLeftOutOrRefused) {
  // A segment length of at most 65,535 includes its own 2 bytes and the 6 of the EXIF signature.
  constexpr size_t kRoom = 65'527;
  ExifInfo exif{};
  const Bytes bare = encodeWith(exif);
  const Bytes thumbnail(kRoom, 7);
  exif.thumbnail.found = exif.thumbnail.length = 1;
  exif.thumbnail.data = thumbnail.data();
  // exifBodySize counts the entries of a thumbnail but not its data, so this length fills the room
  // to the last byte.
  exif.thumbnail.length = kRoom - exifBodySize(exif);
  EXPECT_EQ(decodeStrictly(encodeWith(exif)), decodeStrictly(bare));
  EXPECT_EQ(encodeWith(exif).size(), bare.size() - 44 + kRoom);
  // One byte more drops the thumbnail with its entries, and the encode still succeeds.
  ++exif.thumbnail.length;
  EXPECT_EQ(encodeWith(exif), bare);

  // The 44 bytes of the bare body, a 12-byte entry and the terminator leave this much for text.
  std::string text(kRoom - 44 - 12 - 1, 'x');
  exif.make = text.data();
  EXPECT_EQ(decodeStrictly(encodeWith(exif)), decodeStrictly(bare));
  // Text is not dropped like a thumbnail: one character too many fails the whole encode. The
  // pointer is taken again because the append may move the string.
  exif.make = (text += 'x').data();
  EXPECT_TRUE(encodeWith(exif).empty());
}

TEST(Segments, CommentAndColorTransformHaveTheirLayouts) {
  // The comment segment takes 2 + 38 bytes and the other one 2 + 14.
  Bytes room(40 + 16);
  JEInfo encoder{};
  encoder.output = EncDest::toMemory(room.data(), room.size());
  ASSERT_TRUE(__ruv_jpeg_enc_write_app14_marker(&encoder) &&
              __ruv_jpeg_enc_write_com_marker(&encoder));
  EXPECT_EQ(encoder.output.used, std::ssize(room));
  // Keeps the whole first segment and the marker and length of the comment; the comment text is
  // not compared.
  room.resize(20);
  EXPECT_EQ(room, (Bytes{0xFF, 0xEE, 0, 14, 'A', 'd', 'o',  'b',  'e', 1,
                         0,    0,    0, 0,  0,   1,   0xFF, 0xFE, 0,   38}));
}

}  // namespace
}  // namespace nalvo::test
