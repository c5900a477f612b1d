// Finding embedded thumbnails.
#include "jpeg/setup/thumbnail.h"

#include <gtest/gtest.h>

#include "core/probe/probe.h"
#include "support/jpeg_fixtures.h"
#include "support/pictures.h"

namespace nalvo::jpeg {
namespace {

using namespace test;
using namespace std::string_view_literals;

// Plants a thumbnail in a 24 x 16 JPEG file, in an APP0, APP1 or APP13 segment, and checks that
// the header walk reports exactly its bytes, or none if the segment's own numbers are broken.
// joined builds a segment's payload, withSegment inserts it, and foundIn runs the walk and cuts
// the reported range out of the file. Payloads are string_view literals because they contain zero
// bytes, at which a plain C string would end.
Bytes joined(std::string_view head, ByteSpan tail = {}) {
  Bytes bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// The bytes that the walk takes for the thumbnail, after checking their compression code.
Bytes foundIn(ByteSpan file, uint32_t compression = 0) {
  const Source source(file, SourceKind::Path);
  ScopedReader reader;
  FileHeader header;
  EXPECT_TRUE(reader.open(*source.io()));
  EXPECT_EQ(DRUVJ_ParseFileHeader(&reader, kHeaderWalkMode, &header), Status::Ok);
  EXPECT_EQ(std::pair(header.width, header.height), std::pair(24U, 16U));
  EXPECT_EQ(header.thumbnail.compression, compression);
  if (!header.thumbnail.found) return {};
  return joined("", file.subspan(header.thumbnail.dataOffset, header.thumbnail.length));
}

// Little-endian, with an empty first directory and 100 bytes of thumbnail at offset 44.
Bytes exifWith(size_t offset, uint32_t value) {
  // Offsets count from "II", after the six bytes of "Exif\0\0". The empty directory at 8 links to
  // the one at 14, whose entries start at 16 and 28 and hold their values at 24 and 36.
  Bytes exif = joined(
      "Exif\0\0II*\0\x08\0\0\0"
      "\0\0\x0E\0\0\0"
      "\x02\0"
      "\x01\x02\x04\0\x01\0\0\0\x2C\0\0\0"
      "\x02\x02\x04\0\x01\0\0\0\x64\0\0\0"
      "\0\0\0\0"sv,
      randomBytes(100));
  storeUnaligned(&exif[6 + offset], value);
  return exif;
}

TEST(Thumbnail, IsFoundInEachOfItsPlaces) {
  const Bytes main = makeJpeg(24, 16);
  // The JFIF header below announces a thumbnail of 2 x 3 pixels with three bytes each.
  const Bytes pixels = randomBytes(2 * 3 * 3);
  EXPECT_EQ(foundIn(main), Bytes{});
  EXPECT_EQ(foundIn(withSegment(main, Marker::App0,
                                joined("JFIF\0\x01\x02\0\0\x01\0\x01\x02\x03"sv, pixels)),
                    kThumbnailUncompressed),
            pixels);
  EXPECT_EQ(
      foundIn(withSegment(main, Marker::App0, joined("JFXX\0\x10"sv, pixels)), kThumbnailJpeg),
      pixels);

  Bytes resources = joined(
      "resource list\0"
      "8BIM\x04\x04\x02hi\0\0\0\0\x01x\0"
      "8BIM\x04\x0C\0\0\0\0\0\x2E"sv,
      Bytes(28));
  // The 28 bytes are the thumbnail's own header with big-endian fields, so these are the lowest
  // bytes of its format and its compressed size. The resource's size of 0x2E = 46 counts them and
  // the 18 bytes of data.
  resources[resources.size() - 28 + 3] = 1;
  resources[resources.size() - 28 + 23] = pixels.size();
  resources.insert(resources.end(), pixels.begin(), pixels.end());
  EXPECT_EQ(foundIn(withSegment(main, Marker::App13, resources), kThumbnailResourceJpeg), pixels);

  // From another program, and longer than the reader's window.
  const Bytes large = makeNoiseJpeg(160, 120, "-quality 95");
  ASSERT_GT(std::ssize(large), kWindowSize);
  const TempFile thumbnail(large);
  EXPECT_EQ(foundIn(runTool("exiftool -Make=x '-ThumbnailImage<=" + thumbnail.path() + "' -", main),
                    kThumbnailJpeg),
            large);
}

TEST(Thumbnail, MustLieInsideItsSegment) {
  const Bytes main = makeJpeg(24, 16);
  constexpr size_t kFirstDirectory = 4, kSecondDirectory = 10, kDataOffset = 24, kDataLength = 36;
  // Writes the length that is already there, which shows that the undamaged segment is found
  // before the faults are tried.
  EXPECT_EQ(foundIn(withSegment(main, Marker::App1, exifWith(kDataLength, 100)), kThumbnailJpeg),
            randomBytes(100));
  // The second directory is in turn absent, a link back to the first and beyond the segment. An
  // offset of 0xFFFFFFFF plus the length wraps in 32 bits, and a length of 101 passes the end by
  // one byte.
  const std::pair<size_t, uint32_t> faults[] = {
      {kFirstDirectory, 0xFFFFFFFE}, {kSecondDirectory, 0},     {kSecondDirectory, 8},
      {kSecondDirectory, 5000},      {kDataOffset, 0xFFFFFFFF}, {kDataLength, 101}};
  for (const auto& [offset, value] : faults) {
    EXPECT_EQ(foundIn(withSegment(main, Marker::App1, exifWith(offset, value))), Bytes{}) << offset;
  }
  // 0xFFFFFFF4 plus the 12 bytes of the resource's header is 0 in 32 bits, so a walk that wrapped
  // would never move on.
  EXPECT_EQ(foundIn(withSegment(main, Marker::App13,
                                joined("resource list\0"
                                       "8BIM\x04\x04\0\0\xFF\xFF\xFF\xF4"sv))),
            Bytes{});
}

}  // namespace
}  // namespace nalvo::jpeg
