// The marker parser: what it reads, what it refuses, and the line that it logs then.
#include "jpeg/setup/markers.h"

#include <gmock/gmock.h>

#include <iterator>
#include <sstream>

#include "jpeg/state/standard_tables.h"
#include "nalvo/nalvo.h"
#include "support/jpeg_fixtures.h"
#include "support/log_capture.h"
#include "support/pictures.h"

namespace nalvo::jpeg {
namespace {

using namespace test;

// Keeps together what one run of the parser needs. The jpeg points at the job and the reader, so
// it is declared last and destroyed first.
struct Header {
  explicit Header(ByteSpan file, SourceKind kind = SourceKind::Memory) : source(file, kind) {}

  bool parse() {
    jpeg.job = source.job();
    jpeg.reader = &reader;
    // A reader that cannot be opened ends the call before the parser runs.
    return reader.open(*source.io()) && DRUVJ_ParseHeader(&jpeg) == Status::Ok;
  }

  Source source;
  ScopedReader reader;
  JpegInfo jpeg;
};

// The offset counts from the 0xFF of the first such marker: 1 is the marker code, 2 and 3 are the
// length, and the payload starts at 4.
Bytes withByte(Bytes file, Marker marker, size_t offset, uint8_t value) {
  file[findMarker(file, marker) + offset] = value;
  return file;
}

// The segment stays, as a comment.
Bytes without(const Bytes& file, Marker marker) {
  return withByte(file, marker, 1, static_cast<uint8_t>(Marker::Com));
}

// The first table in djpeg's listing, which is in natural order.
std::vector<uint16_t> listedQuantizers(ByteSpan file) {
  // The order of the redirections matters: the listing on stderr goes into the pipe first, and
  // only then is the picture on stdout thrown away. grep gives the heading and eight rows, and
  // tail drops the heading.
  std::istringstream listing(runToolForText(
      "djpeg -verbose -verbose 2>&1 >/dev/null | grep -A8 'Quantization Table 0' | tail -8", file));
  return {std::istream_iterator<uint16_t>(listing), {}};
}

TEST(Markers, ReadWhatTheReferenceReads) {
  // At this quality some values need 16 bits.
  const Bytes file = makeJpeg(45, 23, "-quality 5 -sample 4x1,1x1,2x1 -restart 5B");
  for (const SourceKind kind : {SourceKind::Memory, SourceKind::Trickle}) {
    Header header(file, kind);
    ASSERT_TRUE(header.parse());
    const Frame& frame = header.jpeg.frame;
    // The sampling 4x1,1x1,2x1 makes the largest factors 4 and 1, and the third component's
    // horizontal factor 2.
    EXPECT_EQ(std::tuple(frame.width, frame.height, frame.maxH, frame.maxV, frame.components[2].h),
              std::tuple(45U, 23U, 4U, 1U, 2U));
    EXPECT_EQ(header.jpeg.restartInterval, 5U);
    EXPECT_THAT(header.jpeg.tables.quant[0].value(),
                testing::ElementsAreArray(listedQuantizers(file)));
    EXPECT_NEAR(header.source.job()->header.quality, 5, 0.1);
    // The scan header takes 2 bytes of marker, 2 of length, 1 of count, 3 * 2 for the components
    // and 3 parameters, 14 in all. The parser has to stop right where the coded data begins.
    EXPECT_EQ(header.reader.position(), findMarker(file, Marker::Sos) + 14);
  }
}

TEST(Markers, EstimateTheQuality) {
  const auto qualityOf = [](int times, int plus) {
    QuantTable table;
    for (size_t i = 0; i < table.size(); ++i) table[i] = kStandardLumaQuantizers[i] * times + plus;
    return NxGetQuality(table.data());
  };
  // Quality 50 stands for the standard table itself, and doubling it means 5000 / 200 = 25. An
  // all-zero table is odd input that still has to give a finite estimate.
  EXPECT_EQ(qualityOf(0, 1), 100);
  EXPECT_DOUBLE_EQ(qualityOf(1, 0), 50);
  EXPECT_DOUBLE_EQ(qualityOf(2, 0), 25);
  EXPECT_NEAR(qualityOf(0, 0), 5, 0.001);
}

TEST(Markers, DecideTheColorSpace) {
  const Bytes ycbcr = makeJpeg(8, 8), rgb = makeJpeg(8, 8, "-rgb");
  const Bytes ycck = makeFourComponentJpeg(8, 8, FourComponents::Ycck);
  // The name is followed by zeros only, so the transform byte at offset 15 from the marker is 0,
  // and the segment is far longer than a usual one.
  Bytes longAdobe = {'A', 'd', 'o', 'b', 'e'};
  longAdobe.resize(40'000);
  const std::pair<Bytes, ColorSpace> cases[] = {
      {makeJpeg(8, 8, "-grayscale"), ColorSpace::Gray},
      {without(ycbcr, Marker::App0), ColorSpace::YCbCr},
      {rgb, ColorSpace::Rgb},
      {without(rgb, Marker::App14), ColorSpace::Rgb},
      {withByte(rgb, Marker::App14, 15, 1), ColorSpace::YCbCr},
      {withSegment(rgb, Marker::App0, {}), ColorSpace::YCbCr},
      {withSegment(without(ycbcr, Marker::App0), Marker::App14, longAdobe), ColorSpace::Rgb},
      {ycck, ColorSpace::Ycck},
      {withByte(ycck, Marker::App14, 15, 0), ColorSpace::Cmyk},
      {without(ycck, Marker::App14), ColorSpace::Unknown},
  };
  for (const auto& c : cases) {
    Header header(c.first, SourceKind::Path);
    EXPECT_TRUE(header.parse());
    // On a failure the pointer difference prints the index of the case in the list.
    EXPECT_EQ(header.jpeg.frame.colorSpace, c.second) << &c - cases;
  }
}

TEST(Markers, PutUpWithHarmlessOddities) {
  const Bytes file = makeJpeg(24, 16);
  Bytes filled = file;
  // Before the frame header this puts a stray byte, an end-of-image marker and two fill bytes,
  // which run into the 0xFF of the real marker.
  filled.insert(filled.begin() + findMarker(file, Marker::Sof0), {0x12, 0xFF, 0xD9, 0xFF, 0xFF});
  // The second oddity is a quantization segment without a table. The third sets the scan's first
  // coefficient to 1, at offset 2 + 2 + 1 + 6 = 11, which must make no difference to a baseline
  // picture.
  for (const Bytes& odd :
       {filled, withSegment(file, Marker::Dqt, {}), withByte(file, Marker::Sos, 11, 1)}) {
    EXPECT_EQ(decodeJpeg(odd, {24, 16}), decodeJpeg(file, {24, 16}).value());
  }
}

// Fill runs end anywhere in a word or a window, and the walk takes the marker after each alike,
// from every kind of source.
TEST(Markers, PassOverFillRunsOfAnyLength) {
  const Bytes file = makeJpeg(24, 16);
  const Bytes expected = decodeJpeg(file, {24, 16}).value();
  constexpr size_t kWindow = kWindowSize;
  for (const size_t fill : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{15}, size_t{17},
                            kWindow - 9, kWindow, 3 * kWindow + 5}) {
    Bytes filled = file;
    filled.insert(filled.begin() + findMarker(file, Marker::Sof0), fill, kMarkerPrefix);
    uint32_t width = 0, height = 0;
    // The size query has to get past the fill run as well, apart from the full decode below.
    EXPECT_EQ(NalvoGetImageInfoFromBuffer(filled.data(), 0, filled.size(), &width, &height),
              NALVO_IMAGE_JPEG)
        << fill;
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(24U, 16U)) << fill;
    for (const SourceKind kind : kAllSourceKinds) {
      EXPECT_EQ(decodeJpeg(filled, {.width = 24, .height = 16, .source = kind}), expected)
          << fill << " from " << static_cast<int>(kind);
    }
  }
}

TEST(Markers, RefuseBadSegments) {
  const Bytes file = makeJpeg(8, 8, "-restart 1"), progressive = makeJpeg(8, 8, "-progressive");
  const Bytes gray = makeJpeg(8, 8, "-grayscale");
  // Each case spoils one thing, and the text after the number shows what the parser made of it. A
  // first Huffman count of 200 instead of 0 gives 212, because the other counts add up to 12. A
  // table length one byte too long leaves 1, and one too short for a quantizer table leaves -1.
  // The gray file has two Huffman segments, so both are removed by calling without twice.
  const std::pair<Bytes, const char*> cases[] = {
      {withByte(file, Marker::Sof0, 4, 12), "20432, val : 12]"},
      {withByte(file, Marker::Sof0, 5, 0x80), "20453]"},
      {withByte(file, Marker::Sof0, 3, 16), "20460]"},
      {withByte(file, Marker::Sof0, 11, 0x02), "20510, h : 0, v : 2]"},
      {withByte(file, Marker::Sof0, 12, 4), "ParseHeader:19891]"},
      {withByte(file, Marker::Dri, 1, 0xC1), "20416]"},
      {withByte(progressive, Marker::Sof2, 3, 16), "20813, length : 16, no : 3]"},
      {withByte(file, Marker::Dht, 4, 0x14), "20162, tableIndex : 4]"},
      {withByte(file, Marker::Dht, 5, 200), "20244, count : 212]"},
      {withByte(file, Marker::Dht, 3, 32), "20270, length : 1]"},
      {withByte(file, Marker::Dqt, 4, 4), "20311, tq : 4]"},
      {withByte(file, Marker::Dqt, 3, 66), "20364, length : -1]"},
      {withByte(file, Marker::Dri, 3, 5), "20394, length : 5]"},
      {withByte(file, Marker::App0, 3, 1), "20895, length : 1]"},
      {withByte(file, Marker::Sos, 4, 2), "20580, length : 12, compInScan : 2]"},
      {withByte(file, Marker::Sos, 5, 9), "20612, compId : 9, id : 3, no : 3]"},
      {withByte(file, Marker::Sos, 7, 1), "20632]"},
      {withByte(file, Marker::Sos, 6, 0x0F), "ParseHeader:19891]"},
      {without(file, Marker::Sof0), "20709]"},
      {without(without(gray, Marker::Dht), Marker::Dht), "ParseHeader:19982]"},
      {without(gray, Marker::Dqt), "ParseHeader:20000]"},
  };
  for (const auto& [bad, line] : cases) {
    LogCapture log;
    EXPECT_FALSE(Header(bad).parse()) << line;
    // Only the first logged line counts, so the check that caught the fault has to report before
    // its callers do. With an empty log, at(0) throws and the test fails.
    EXPECT_THAT(log.take().at(0), testing::HasSubstr(line));
  }
}

TEST(Markers, CopyAProgressiveStreamIntoMemory) {
  const Bytes file =
      withSegment(makeJpeg(64, 64, "-progressive"), Marker::Com, randomBytes(40'000));
  // Parses from a stream and returns what io.source and io.size describe afterwards, which should
  // be the whole file in memory. An empty result means that parsing failed. The bytes are copied
  // out while the header still lives.
  const auto copyOf = [&](int64_t announcedSize, bool canRewind) {
    Header header(file, SourceKind::Stream);
    IOHandle& io = *header.source.io();
    io.size = announcedSize;
    if (!canRewind) io.rewind = nullptr;
    if (!header.parse()) return Bytes{};
    const auto* bytes = static_cast<const uint8_t*>(io.source);
    return Bytes(bytes, bytes + io.size);
  };
  // The announced size may be too large; the copy still ends where the file does. A size of 0, or
  // one below the real size, is refused.
  EXPECT_TRUE(bytesMatch(copyOf(std::ssize(file) + 1000, true), file));
  EXPECT_TRUE(copyOf(0, true).empty());
  EXPECT_TRUE(copyOf(30'000, true).empty());

  Bytes withGap = file;
  // Without a rewind the bytes already read cannot be fetched again, so the copy holds zeros up to
  // the end of the comment: 2 bytes of marker, 2 of length and 40,000 of payload.
  std::fill_n(withGap.begin(), findMarker(file, Marker::Com) + 4 + 40'000, 0);
  EXPECT_TRUE(bytesMatch(copyOf(std::ssize(file), false), withGap));
}

}  // namespace
}  // namespace nalvo::jpeg
