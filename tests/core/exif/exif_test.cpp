// The EXIF reader, on files that exiftool wrote and on hostile directories.
#include "core/exif/exif.h"

#include <gmock/gmock.h>

#include <array>

#include "support/allocation_failure.h"
#include "support/jpeg_fixtures.h"
#include "support/log_capture.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

using testing::FieldsAre;

// Feeds the Exif reader JPEGs tagged by exiftool in both byte orders and small TIFF blocks built
// entry by entry. The tests work inwards, from whole sources through DRUVJ_CreatExifInfo and
// DRUVJ_GetTiffInfo to single directories and entries. Offsets count from the block's first byte,
// so a block is cut out of its segment before a directory reader gets it.
Bytes taggedJpeg(bool littleEndian) {
  return runTool(std::string("exiftool -n -ExifByteOrder=") + (littleEndian ? "II" : "MM") +
                     " -Orientation=6 -ExposureTime=0.004 -FNumber=2.8 '-ISO=200 400 800'"
                     " -ExposureCompensation=-0.5 '-DateTimeOriginal=2021:03:04 05:06:07'"
                     " -ExifImageWidth=16 -GPSLatitude=12.5 -GPSLatitudeRef=S -GPSAltitude=33"
                     " -GPSAltitudeRef=1 -GPSMapDatum=WGS-84 -GPSDateStamp=2021:03:04 -",
                 makeJpeg(16, 8));
}

// A little-endian TIFF block from directories of {tag, type, count, value}, one behind the other.
using Entry = std::array<uint32_t, 4>;
// The header takes 8 bytes and a directory of n entries 2 + 12n + 4, so the first entry lies at
// 10, and a second directory behind a single entry at 8 + 18 = 26. Each link to a next directory
// is 0, so a later one is reached only through an entry's value.
Bytes tiffBlock(const std::vector<std::vector<Entry>>& directories) {
  Bytes block = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) block.push_back(value >> 8 * i);
  };
  for (const auto& entries : directories) {
    put(entries.size(), 2);
    for (const Entry& entry : entries) {
      for (int i = 0; i < 4; ++i) put(entry[i], i < 2 ? 2 : 4);
    }
    put(0, 4);
  }
  return block;
}

class EitherByteOrder : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(, EitherByteOrder, testing::Bool());

TEST_P(EitherByteOrder, OrientationFromEverySource) {
  // The added segment is App1 too but holds no Exif, and it nearly fills the reader's window, so
  // the search must get past it to the tagged one.
  const Bytes jpeg =
      withSegment(taggedJpeg(GetParam()), Marker::App1, Bytes(kWindowSize - 50, 'x'));
  Bytes embedded(100);
  embedded.insert(embedded.end(), jpeg.begin(), jpeg.end());
  for (const SourceKind kind : kAllSourceKinds) {
    const Source source(embedded, kind);
    source.job()->header.jpegStart = 100;
    const ExifInfoPtr exif(DRUVJ_CreatExifInfo(source.job()));
    ASSERT_TRUE(exif);
    EXPECT_EQ(exif->orientation, 6u);
    EXPECT_EQ(exif->littleEndian, GetParam());

    ScopedReader reader;
    ExifInfo twin{};
    ASSERT_TRUE(reader.open(*source.io()) && reader.seek(100));
    EXPECT_EQ(DRUVJ_GetTiffInfo(&reader, &twin), 1);
    EXPECT_EQ(twin.orientation, 6u);
    EXPECT_EQ(reader.left, 0);
    ASSERT_TRUE(reader.fill(1));
    EXPECT_EQ(reader.takeByte(), kMarkerPrefix);
  }
}

TEST_P(EitherByteOrder, CameraAndGpsDirectories) {
  const Bytes jpeg = taggedJpeg(GetParam());
  const ByteSpan segment = ByteSpan(jpeg).subspan(findMarker(jpeg, Marker::App1));
  // The length counts its own two bytes and the six of the Exif name, hence the 8: with a length
  // of 100, the block is the 92 bytes from offset 10 to the segment's end at 102.
  const ByteSpan block = segment.subspan(10, loadBe16(&segment[2]) - 8);
  // Walks the first directory, taken to start at 8; `tag` must be in it, or the last value read
  // comes back.
  const auto directoryAt = [&](uint16_t tag) {
    ExifField field{};
    for (uint32_t at = 10; field.tag != tag && at < block.size(); at += kIfdEntrySize) {
      DRUVJ_ReadExifField(block.data(), at, block.size(), GetParam(), &field);
    }
    return field.value;
  };

  const auto read = [&] {
    ExifInfoPtr exif(DRUVJ_CreatExifInfoUseExifBuffer(segment.data(), segment.size()));
    if (exif) exif->gps = allocateRecord<GpsInfo>().release();
    for (int pass = 0; exif && pass < 2; ++pass) {  // The second pass must free the first's texts.
      DRUVJ_ReadExifIFDInfo(block.data(), directoryAt(0x8769), block.size(), GetParam(),
                            exif.get());
      DRUVJ_ReadGpsIFDInfo(block.data(), directoryAt(0x8825), block.size(), GetParam(), exif->gps);
    }
    return exif;
  };
  failEachAllocation(read, [](const ExifInfoPtr& exif, bool failed) {
    if (failed) return;
    // Decimals come back as reduced fractions: 0.004 is 1/250, 2.8 is 14/5 and -0.5 is -1/2. The
    // latitude 12.5 becomes 12 degrees, 30 minutes and 0 seconds.
    EXPECT_THAT(exif->exposureTime, FieldsAre(1, 250));
    EXPECT_THAT(exif->fNumber, FieldsAre(14, 5));
    EXPECT_THAT(exif->exposureBias, FieldsAre(-1, 2));
    EXPECT_EQ(exif->isoSpeed, 200u);
    EXPECT_EQ(exif->pixelXDimension, 16u);
    EXPECT_STREQ(exif->dateTimeOriginal, "2021:03:04 05:06:07");
    EXPECT_THAT(exif->gps->latitude,
                testing::ElementsAre(FieldsAre(12, 1), FieldsAre(30, 1), FieldsAre(0, 1)));
    EXPECT_STREQ(exif->gps->latitudeRef, "S");
    EXPECT_THAT(exif->gps->altitude, FieldsAre(33, 1));
    EXPECT_EQ(exif->gps->altitudeRef, 1);
    EXPECT_STREQ(exif->gps->mapDatum, "WGS-84");
    EXPECT_STREQ(exif->gps->dateStamp, "2021:03:04");
  });
}

TEST(Exif, AnAppendedJpegLendsNoOrientation) {
  Bytes jpeg = makeJpeg(8, 8);
  const Bytes appended = withExifOrientation(jpeg, 8);
  jpeg.insert(jpeg.end(), appended.begin(), appended.end());
  LogCapture log;
  EXPECT_EQ(DRUVJ_CreatExifInfo(Source(jpeg).job()), nullptr);
  EXPECT_THAT(log.take(), testing::ElementsAre("4 NJPEG: [DRUVJ_CreatExifInfo:4829]"));
}

TEST(Exif, ASegmentCutShortIsNotRead) {
  Bytes jpeg = withExifOrientation(makeJpeg(8, 8), 6);
  const size_t app1 = findMarker(jpeg, Marker::App1);
  // The length field at app1 + 2 counts itself, so the segment ends at app1 + 2 + length; this
  // drops just its last byte.
  jpeg.resize(app1 + 2 + loadBe16(&jpeg[app1 + 2]) - 1);
  // Opened with size 0, a FILE has no size against which the segment's length could be tested.
  const TempFile file(jpeg);
  const FilePtr stream(std::fopen(file.c_str(), "rb"));
  const DecInfoPtr job(NALVODRUV_CreateDecInfo(NALVO_IO_FILE, stream.get(), 0, 0, 0));
  LogCapture log;
  EXPECT_EQ(DRUVJ_CreatExifInfo(job.get()), nullptr);
  EXPECT_THAT(log.take(), testing::ElementsAre("4 NJPEG: [DRUVJ_GetExifInfo:18671]",
                                               "4 NJPEG: [DRUVJ_CreatExifInfo:4829]"));
}

TEST(Exif, RefusesEntriesThatLeaveTheBlock) {
  // The first three counts times their type's size, 2, 4 or 8 bytes, make 2^32, which wraps to 0
  // in 32 bits; the fourth's offset plus its 9 bytes wraps to 5. Type 13 lies beyond the twelve of
  // TIFF 6.0.
  const Entry hostile[] = {{1, 3, 0x80000000, 8}, {1, 4, 0x40000000, 8}, {1, 5, 0x20000000, 8},
                           {1, 2, 9, 0xFFFFFFFC}, {1, 3, 2, 8},          {1, 13, 1, 8}};
  ExifField field;
  for (const Entry& entry : hostile) {
    const Bytes block = tiffBlock({{entry}});
    EXPECT_EQ(DRUVJ_ReadExifField(block.data(), 10, block.size(), 1, &field), 0) << entry[1];
  }
  const Bytes block = tiffBlock({{{274, 3, 1, 3}}});
  // The entry fills bytes 10 to 21, so a size of 22 just holds it and 21 does not.
  EXPECT_EQ(DRUVJ_ReadExifField(block.data(), 10, 22, 1, &field), 1);
  EXPECT_EQ(DRUVJ_ReadExifField(block.data(), 10, 21, 1, &field), 0);
}

TEST(Exif, FindsThePreviewOfATiffFileEvenAmongCircles) {
  const Entry toSecond = {330, 4, 1, 26};
  // The second directory, at 26, holds the preview's offset and three entries that lead back to
  // itself; without a bound, each level would triple the visits.
  const Source source(tiffBlock({{toSecond}, {{513, 4, 1, 777}, toSecond, toSecond, toSecond}}));
  const auto size = static_cast<uint32_t>(source.io()->size);
  ScopedReader reader;
  ASSERT_TRUE(reader.open(*source.io()));
  EXPECT_EQ(DRUVJ_ReadTiffInfo(source.job(), &reader, size, nullptr), 1);
  EXPECT_EQ(source.job()->header.jpegStart, 777u);

  source.job()->header.jpegStart = 0;
  // The block has 80 bytes; within 60, the directory at 26 with its four entries, 2 + 48 bytes, no
  // longer fits. The entry with 777 alone still would, but must not be taken.
  EXPECT_EQ(DRUVJ_ReadTiffIFDInfo(source.job(), &reader, 26, size - 20, 1, nullptr), 0u);
  EXPECT_EQ(source.job()->header.jpegStart, 0u);
}

}  // namespace
}  // namespace nalvo::test
