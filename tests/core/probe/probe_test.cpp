// The probes, against what other programs wrote and what exiftool reads.
#include "core/probe/probe.h"

#include <gmock/gmock.h>

#include <sstream>

#include "nalvo/exif.h"
#include "support/jpeg_fixtures.h"
#include "support/log_capture.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

using namespace std::string_view_literals;

// Checks what the probes report for JPEG, BMP, PNG, GIF and WBMP files: some built by hand with
// bytesOf and bmpHeader, some written by other programs, and a corpus whose answers come from
// exiftool. NALVODRUV_Parser gives the image type, or 0 for a refusal, and fills an ImageInfo;
// narrower calls read one format, or only a JPEG's size or end. Some of the JPEG calls signal
// failure with 201, which can also be a true offset.
Bytes bytesOf(std::string_view text, size_t paddedSize = 0) {
  Bytes bytes(text.begin(), text.end());
  bytes.resize(std::max(bytes.size(), paddedSize));
  return bytes;
}

// The sizes go in as 32-bit fields at 18 and 22, but a 12-byte header has 16-bit ones at 18 and
// 20. So a width of 0x40003 reads there as 3 wide and 4 high.
Bytes bmpHeader(uint8_t headerSize, int32_t width, int32_t height) {
  Bytes bmp = bytesOf("BM", 54);
  bmp[14] = headerSize;
  storeUnaligned(&bmp[18], width);
  storeUnaligned(&bmp[22], height);
  return bmp;
}

// 10 x 20 with two images, delays of 50 and 0 ms, and two extensions that hold ",;": one unknown,
// and a graphic control of the wrong size.
constexpr auto kAnimation =
    "GIF89a\x0A\0\x14\0\x80\0\0rgbRGB"
    "!\x77\x02,;\0"
    "!\xF9\x05,;\0\0\0\0"
    "!\xF9\x04\0\x05\0\0\0,\0\0\0\0\1\0\1\0\0\2\2\x44\1\0"
    "!\xF9\x04\0\0\0\0\0,\0\0\0\0\1\0\1\0\0\2\2\x44\1\0;"sv;

TEST(Probe, ReadsTheSameJpegHeaderFromEverySource) {
  Bytes jpeg = makeJpeg(83, 41, "-sample 2x1 -restart 7B");
  jpeg = withSegment(jpeg, Marker::App2, bytesOf("ICC_PROFILE\0\1\1colour"sv));
  jpeg = withSegment(jpeg, Marker::Com, randomBytes(40'000));
  const size_t end = jpeg.size();
  // Fill bytes behind the end marker count in the file size, but not in the end offset.
  jpeg.resize(end + 100, 0xFF);

  for (const SourceKind kind : kAllSourceKinds) {
    const Source source(jpeg, kind);
    ImageInfo info;
    ASSERT_EQ(NALVODRUV_Parser(source.job(), &info), NALVO_IMAGE_JPEG);
    // 6 is the length of "colour" and 40'024 its offset: 2 bytes of start marker, 40'004 of
    // comment segment, then 18 of marker, length and profile header.
    EXPECT_THAT(info, testing::FieldsAre(83, 41, jpeg.size(), 1, 0, 7, 2, 1, 3, 0, 1, 6, 40'024));
    EXPECT_THAT(source.job()->header, testing::FieldsAre(0, 0, 7, 1, 2, 3, 1, 0));
    EXPECT_EQ(DRUVJ_GetEOIOffset(source.io(), &info), end);
  }
}

TEST(Probe, JpegFrameKinds) {
  const Bytes progressive = makeJpeg(30, 20, "-progressive");
  Bytes extended = makeJpeg(30, 20);
  // findMarker gives the place of the 0xFF, so the byte after it is the marker's kind; only that
  // changes.
  extended[findMarker(extended, Marker::Sof0) + 1] = static_cast<uint8_t>(Marker::Sof1);
  const Bytes arithmetic = makeJpeg(30, 20, "-arithmetic");

  ImageInfo info;
  EXPECT_EQ(NALVODRUV_JpgParser(Source(progressive).job(), &info), 1);
  EXPECT_THAT(info, testing::FieldsAre(30, 20, progressive.size(), 1, 1, 0, 0, 0, 0, 0, 0, 0, 0));
  const Source unknownFrame(arithmetic);
  EXPECT_EQ(NALVODRUV_JpgParser(unknownFrame.job(), &info), 0);
  EXPECT_EQ(lastError(), ErrorCode::BadData);

  for (const Bytes& jpeg : {progressive, extended, arithmetic}) {
    uint32_t width = 0, height = 0;
    const bool known = jpeg != arithmetic;
    EXPECT_EQ(DRUVJ_GetJPEGResolution(jpeg.data(), jpeg.size(), &width, &height),
              known ? 200 : 201);
    // Folds both sides into one number: 30 * 100 + 20 is 3020, and 0 shows that a failure left
    // both as they were.
    EXPECT_EQ(width * 100 + height, known ? 3020u : 0u);
  }
}

// Both walk modes read the same, and any other is refused.
TEST(Probe, HeaderWalksKnowTwoModes) {
  const Bytes jpeg = makeJpeg(30, 20);
  const struct {
    int32_t mode;
    bool known;
  } cases[] = {
      {kHeaderWalkMode, true}, {kOtherHeaderWalkMode, true}, {0, false}, {1, false}, {7, false}};
  for (const auto& [mode, known] : cases) {
    SCOPED_TRACE(mode);
    // Each walk gets a source of its own, since reading moves the handle's position.
    const Source header(jpeg), whole(jpeg);
    ScopedReader first, second;
    ASSERT_TRUE(first.open(*header.io()) && second.open(*whole.io()));
    ImageInfo info{};
    EXPECT_EQ(DRUVJ_SimpleParser(&first, mode, &info), known ? Status::Ok : Status::Error);
    EXPECT_EQ(info.width * 100 + info.height, known ? 3020u : 0u);
    EXPECT_EQ(DRUVJ_EOIParser(&second, mode, &info), known ? jpeg.size() : 201u);
  }
}

TEST(Probe, AJpegMayEndAtTheOffsetThatAlsoMeansFailure) {
  // 2 bytes of start marker, 4 of comment marker and length, 193 of text and 2 of end marker make
  // 201.
  const Bytes jpeg = withSegment(bytesOf("\xFF\xD8\xFF\xD9"), Marker::Com, Bytes(193));
  ImageInfo info{};
  EXPECT_EQ(DRUVJ_GetEOIOffset(Source(jpeg).io(), &info), 201u);
}

TEST(Probe, FixedHeadersAndTheirLimits) {
  // In a WBMP size, each byte carries seven bits, and its top bit says that more follow: 0x81 0x00
  // is 1 * 128 + 0. A BMP height below 0 is reported without its sign, but INT32_MIN gives 2^31
  // and is refused. The GIF cut at 54 bytes ends within its first image, so it is not animated.
  const struct {
    Bytes file;
    int type;
    uint32_t width, height;
    ErrorCode error = ErrorCode::None;
  } cases[] = {
      {bytesOf("\0\0\x81\0\x64"sv, 8), NALVO_IMAGE_WBMP, 128, 100},
      {bytesOf("\0\0\x90\x80\x80\x80\x05\x05"sv), 0, 0, 0},  // 2^32 + 5 wide
      {bytesOf("\0\0\1\1\0"sv), 0, 0, 0, ErrorCode::BadData},
      {bmpHeader(40, 3, -9), NALVO_IMAGE_BMP, 3, 9},
      {bmpHeader(12, 0x40003, 0), NALVO_IMAGE_BMP, 3, 4},
      {bmpHeader(40, 3, INT32_MIN), 0, 3, 1u << 31},
      {bmpHeader(40, 20'000, 20'000), 0, 20'000, 20'000},
      {bmpHeader(20, 3, 3), 0, 0, 0},
      {bytesOf("\x89PNG\r\n\x1A\n", 28), 0, 0, 0, ErrorCode::BadData},
      {bytesOf(kAnimation), NALVO_IMAGE_ANIMATED_GIF, 10, 20},
      {bytesOf(kAnimation.substr(0, 54)), NALVO_IMAGE_GIF, 10, 20},
      {bytesOf("not an image"), 0, 0, 0},
  };
  LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    const Source source(c.file);
    ImageInfo info;
    EXPECT_EQ(NALVODRUV_Parser(source.job(), &info), c.type);
    // A row that expects None may follow one that ended in BadData, so an old error must not
    // linger.
    EXPECT_EQ(lastError(), c.error);
    EXPECT_EQ(std::pair(info.width, info.height), std::pair(c.width, c.height));
  }
  EXPECT_THAT(log.take(), testing::ElementsAre("4 NJPEG: [DRUV_Parse:585]"));
}

TEST(Probe, SumsGifDelaysAnewEachTime) {
  const Source source(bytesOf(kAnimation));
  // The delays are 50 and 0 ms: a minimum of 20 lifts the 0 to 20 and makes 70. A sum carried over
  // from the first pass would give 120.
  for (const auto& [minimum, total] : {std::pair{0, 50u}, {20, 70u}}) {
    EXPECT_EQ(NALVODRUV_SimpleParserGIF(source.job(), nullptr, minimum), NALVO_IMAGE_ANIMATED_GIF);
    EXPECT_EQ(source.job()->format.gifDelay, total);
  }
}

TEST(Probe, NoPrefixOfAFileIsOverreadOrMisread) {
  for (const Bytes& file :
       {withExifOrientation(makeJpeg(9, 9), 6), encodePng(makeScene(3, 3), 3, 3),
        bytesOf(kAnimation), bmpHeader(40, 3, 9), bytesOf("\0\0\x81\x81\0\x80\x80\x80\x64"sv)}) {
    ImageInfo whole, info;
    ASSERT_NE(NALVODRUV_Parser(Source(file).job(), &whole), 0);
    for (size_t size = 1; size < file.size(); ++size) {
      const Source source(ByteSpan(file).first(size));
      // The WBMP's height starts with three 0x80 bytes, which add nothing but promise more, so a
      // cut among them must not pass for a height.
      if (NALVODRUV_Parser(source.job(), &info)) {
        EXPECT_EQ(info.height, whole.height);
      }
      EXPECT_EQ(DRUVJ_GetEOIOffset(source.io(), &info), 0u);
      DRUVJ_GetJPEGResolution(static_cast<uint8_t*>(source.io()->source), size, &info.width,
                              &info.height);
      DRUVJ_DestroyExifInfo(DRUVJ_CreatExifInfo(source.job()));
      ScopedReader reader;
      ASSERT_TRUE(reader.open(*source.io()) && reader.seek(0));
      DRUV_Parse(source.job(), &reader, nullptr);  // It must not write to a missing ImageInfo.
    }
  }
}

TEST(Probe, AgreesWithExiftoolOnTheCorpus) {
  SKIP_WITHOUT_CORPUS();
  // Indexed by the type that the parser gives; both GIF types share a name, and the check of
  // `frames` tells them apart.
  const std::string typeNames[] = {"", "JPEG", "BMP", "PNG", "GIF", "WBMP", "GIF"};
  std::istringstream rows(runToolForText(
      "cd '" + corpusPath("") +
      "' && exiftool -q -n -T -FilePath -FileType -ImageWidth -ImageHeight -Interlace"
      " -EncodingProcess -FrameCount jpeg/* png/[!xL]* bmp/* gif/*.gif || true"));
  std::vector<std::string> refused;
  for (std::string path, type, width, height, interlace, process, frames;
       rows >> path >> type >> width >> height >> interlace >> process >> frames;) {
    SCOPED_TRACE(path);
    ImageInfo info;
    const int found = NALVODRUV_Parser(Source(readFile(path)).job(), &info);
    if (found == 0) {
      refused.push_back(fileName(path));
      continue;
    }
    EXPECT_EQ(typeNames[found], type);
    // With -T, exiftool prints a dash for a tag that a file lacks, here the frame count.
    EXPECT_EQ(found == NALVO_IMAGE_ANIMATED_GIF, frames != "-");
    EXPECT_EQ(std::to_string(info.width), width);
    EXPECT_EQ(std::to_string(info.height), height);
    EXPECT_EQ(info.progressive, interlace == "1" || process == "2");
  }
  // Sides of 0 or beyond the limit, or no image at all.
  EXPECT_THAT(refused, testing::UnorderedElementsAre(
                           "max-height.gif", "max-size.gif", "max-width.gif", "zero-height.gif",
                           "zero-size.gif", "zero-width.gif", "no-data.gif"));
}

}  // namespace
}  // namespace nalvo::test
