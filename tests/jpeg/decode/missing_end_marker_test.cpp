// A JPEG that lacks only its end marker gives, in every road, what the whole file gives; one whose
// data ends inside an MCU keeps its rule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "nalvo/compress.h"
#include "nalvo/gallery.h"
#include "nalvo/probe.h"
#include "support/jpeg_fixtures.h"
#include "support/log_capture.h"
#include "support/pictures.h"
#include "support/png_fixtures.h"

namespace nalvo::test {
namespace {

// What a road gives: its pixels or bytes, or nothing when it fails.
using Outcome = std::optional<Bytes>;
using Run = std::function<Outcome(ByteSpan jpeg, Size image)>;

// Buffers start out with this value, so pixels that a road leaves alone are equal in both runs,
// and pixels written in just one run show up as a difference.
constexpr uint8_t kUnwritten = 0x5A;
constexpr uint32_t kBandRows = 16;

ByteSpan withoutEndMarker(ByteSpan jpeg) {
  EXPECT_TRUE(jpeg.size() > 2 && jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == 0xD9);
  // The result borrows the caller's bytes, so the file must outlive it.
  return jpeg.first(jpeg.size() - 2);
}

Size imageSizeOf(ByteSpan jpeg) {
  ImageInfo info = {};
  // The temporary source lives until the parser returns. Anything that is not a JPEG gives an
  // empty size, which the corpus test uses to pass over such files.
  if (NALVODRUV_Parser(Source(jpeg).job(), &info) != NALVO_IMAGE_JPEG) return {};
  return {info.width, info.height};
}

JpegRequest reduced(Size image, uint32_t sampleSize, SourceKind kind = SourceKind::Memory) {
  // Sides round to the nearest, halves up: 100 x 70 at 1/8 gives (100 + 4) / 8 = 13 by (70 + 4) /
  // 8 = 9.
  return {.width = (image.width + sampleSize / 2) / sampleSize,
          .height = (image.height + sampleSize / 2) / sampleSize,
          .sampleSize = static_cast<int32_t>(sampleSize),
          .source = kind};
}

std::string kindName(SourceKind kind) {
  // Indexed by the enumerator's value, so the names must stay in the order of SourceKind.
  static constexpr const char* kNames[] = {"memory", "path",    "FILE",          "owned memory",
                                           "stream", "trickle", "FILE of size 0"};
  return kNames[static_cast<size_t>(kind)];
}

// ---- The roads ----

Outcome whole(ByteSpan jpeg, Size image, uint32_t sampleSize, SourceKind kind) {
  return decodeJpeg(jpeg, reduced(image, sampleSize, kind));
}

using ParallelEntry = decltype(&NALVODRUV_PDecodeJPEG);

// With `merged`, the scanners must have helped.
Outcome inParallel(ByteSpan jpeg, Size image, uint32_t sampleSize, ParallelEntry entry,
                   bool merged = false) {
  const JpegRequest request = reduced(image, sampleSize);
  const Source source(jpeg);
  ImageInfo info;
  NALVODRUV_Parser(source.job(), &info);
  Bytes pixels(outputSize(request.colorType, request.width, request.height), kUnwritten);
  if (!entry(source.job(), pixels.data(), request.width, request.height, request.sampleSize)) {
    return std::nullopt;
  }
  // Right pixels alone would not show that the scanners took part, since a decode without their
  // help gives the same picture.
  EXPECT_TRUE(!merged || source.job()->parallel.mergedMcus > 0);
  return pixels;
}

using RegionEntry = decltype(&NALVODRUV_DecodeRegion);

// The lower right quarter, which holds the last MCU, from a region map.
Outcome region(ByteSpan jpeg, Size image, uint32_t sampleSize, SourceKind kind, RegionEntry entry) {
  const Source source(jpeg, kind, NALVO_COLOR_RGBA8888, NALVO_OPTION_KEEP_STATE);
  // The scan comes first and on the same job, because the region decode works from the map that it
  // leaves there.
  if (!NALVODRUV_ScanHuffmanInfo(source.job())) return std::nullopt;
  // Sides round down here, unlike in reduced(): 100 at 1/8 gives 12, not 13.
  const Size scaled = {image.width / sampleSize, image.height / sampleSize};
  // Subtracting the half, instead of halving again, keeps the last row and column when a side is
  // odd: 35 rows start at 17 and leave 18, which end at 35.
  const Size part = {scaled.width - scaled.width / 2, scaled.height - scaled.height / 2};
  Bytes pixels(outputSize(NALVO_COLOR_RGBA8888, part.width, part.height), kUnwritten);
  if (!entry(source.job(), pixels.data(), scaled.width, scaled.height,
             NALVO_PACK_PAIR(scaled.width / 2, scaled.height / 2),
             NALVO_PACK_PAIR(part.width, part.height), sampleSize)) {
    return std::nullopt;
  }
  return pixels;
}

int prepareFully(DecInfo* job, Size size) {
  int result = NALVO_BAND_MORE;
  // The loop ends at the first result other than "more", so a failure comes back to the caller
  // just as completion does.
  while (result == NALVO_BAND_MORE)
    result = NALVODRUV_PrepareJPEGIter(job, size.width, size.height);
  return result;
}

// Each band into its own rows of one buffer, after NALVODRUV_PrepareJPEGIter or, for an embedded
// thumbnail, NALVODRUV_InitJPEGIter.
Outcome bands(const Source& source, Size size, bool prepare = true) {
  DecInfo* job = source.job();
  if (prepare && prepareFully(job, size) != NALVO_BAND_DONE) return std::nullopt;
  Bytes pixels(outputSize(job->colorType, size.width, size.height), kUnwritten);
  int result = NALVO_BAND_MORE;
  while (result == NALVO_BAND_MORE) {
    // The buffer's start is passed each time without an advance; with flags of 0 the decoder
    // itself places a band at its rows in the image.
    result = NALVODRUV_DecodeJPEGIter(job, pixels.data(), size.width, size.height, 0, kBandRows);
  }
  if (result != NALVO_BAND_DONE) return std::nullopt;
  return pixels;
}

Outcome bands(ByteSpan jpeg, Size image, uint32_t sampleSize, SourceKind kind) {
  const JpegRequest request = reduced(image, sampleSize);
  // The temporary source lasts until the inner call has returned its own copy of the pixels.
  return bands(Source(jpeg, kind), {request.width, request.height});
}

// Mid-points that a decode records, and the decoder that starts at the last of them, with context
// rows, to the end of the image.
Outcome fromLastMidPoint(ByteSpan jpeg, Size image) {
  constexpr int32_t kCount = 3;
  const Source recorder(jpeg);
  // Asking for a count makes the parallel decode leave its mid-points in the slots of this job.
  // Its pixels are not looked at.
  recorder.job()->midPoints.count = kCount;
  Bytes pixels(outputSize(NALVO_COLOR_RGBA8888, image.width, image.height));
  if (!NALVODRUV_PDecodeJPEG(recorder.job(), pixels.data(), image.width, image.height, 1)) {
    return std::nullopt;
  }
  const Source source(jpeg);
  DecMidPoints& points = source.job()->midPoints;
  points.count = kCount;
  for (int32_t i = 0; i < kCount; ++i) {
    // Swapping moves a mid-point out of the recorder, so two jobs do not hold the same one. An
    // empty slot means that the decode did not record it, and the road counts as failed.
    std::swap(points.slots[i], recorder.job()->midPoints.slots[i]);
    if (!points.slots[i]) return std::nullopt;
  }
  if (prepareFully(source.job(), image) != NALVO_BAND_DONE) return std::nullopt;
  const auto first = static_cast<uint32_t>(NALVODRUV_GetJPEGMidPoint(source.job(), 1, kCount));
  // Two rows more than a band, for the context rows that come with it.
  Bytes band(outputSize(NALVO_COLOR_RGBA8888, image.width, kBandRows + 2));
  Bytes joined;
  // Bands start on multiples of 16, so a mid-point at row 390 would make the first band start at
  // 400.
  for (uint32_t top = roundUp(first, kBandRows); top < image.height; top += kBandRows) {
    // Filled again for each band, or rows left from the band before could pass for rows of this
    // one.
    std::fill(band.begin(), band.end(), kUnwritten);
    const int result =
        NALVODRUV_DecodeJPEGMidpIter4BDX(source.job(), band.data(), image.width, image.height,
                                         NALVO_BAND_AT_BUFFER_START, kCount + 1, kBandRows);
    // "Done" has to come exactly with the band that reaches the bottom: with 528 rows, the band at
    // 496 must still report more and the one at 512 must report done.
    if (result != (top + kBandRows < image.height ? NALVO_BAND_MORE : NALVO_BAND_DONE)) {
      return std::nullopt;
    }
    // The context rows are joined too, so they are compared along with the band.
    joined.insert(joined.end(), band.begin(), band.end());
  }
  return joined;
}

// The lower right corner, as far as the grid of 16 that the crop keeps to reaches.
Outcome losslessCrop(ByteSpan jpeg, Size image) {
  const auto right = static_cast<int32_t>(image.width), bottom = static_cast<int32_t>(image.height);
  int64_t size = 0;
  // The outcome is an encoded JPEG and not pixels, so the comparison covers the crop's own headers
  // and entropy-coded data as well.
  uint8_t* cropped = NxCropEncoderByteArray(jpeg.data(), static_cast<uint32_t>(jpeg.size()), &size,
                                            right / 2, right, bottom / 2, bottom);
  if (!cropped) return std::nullopt;
  Bytes bytes(cropped, cropped + size);
  // The encoder hands over a buffer that the caller must free, which has to wait until the bytes
  // are copied.
  std::free(cropped);
  return bytes;
}

Outcome adaptor(ByteSpan jpeg, uint32_t sampleSize) {
  const Source source(jpeg);
  DecInfo* job = source.job();
  // Initialization has to come first: it sets the output size from which the buffer is made.
  if (!NALVODRUV_SkiaInitializeJPEG(job, sampleSize)) return std::nullopt;
  Bytes pixels(outputSize(job->colorType, job->outputWidth, job->outputHeight), kUnwritten);
  if (NALVODRUV_SkiaDecodeJPEG(job, pixels.data(), sampleSize) != 1) return std::nullopt;
  return pixels;
}

Outcome gallery(ByteSpan jpeg, uint32_t sampleSize) {
  DecodeRequest request = {};
  request.sampleSize = static_cast<int32_t>(sampleSize);
  request.colorType = NALVO_COLOR_RGBA8888;
  uint8_t* pixels = decodeByteArray(jpeg.data(), static_cast<uint32_t>(jpeg.size()), &request);
  if (!pixels) return std::nullopt;
  // The request starts with zero sides and the decode fills them in at full size, so the size of
  // the result is worked out afterwards. Halves round up as in reduced(): 100 / 8 = 12.5 gives 13.
  const auto sampled = [sampleSize](int32_t side) {
    return static_cast<uint32_t>(std::lround(1.0 * side / sampleSize));
  };
  const size_t size =
      outputSize(NALVO_COLOR_RGBA8888, sampled(request.width), sampled(request.height));
  Bytes bytes(pixels, pixels + size);
  std::free(pixels);
  return bytes;
}

// One way to decode or crop a file. It is run on the whole file and on the cut one, so it must
// keep no state between runs, and the image size it gets is that of the whole file both times.
struct Road {
  std::string name;
  Run run;
};

constexpr SourceKind kEverySource[] = {
    SourceKind::Memory, SourceKind::Path,    SourceKind::File,       SourceKind::OwnedMemory,
    SourceKind::Stream, SourceKind::Trickle, SourceKind::UnsizedFile};

constexpr std::pair<const char*, RegionEntry> kRegionEntries[] = {
    {"region", NALVODRUV_DecodeRegion},
    {"region on two threads", NALVODRUV_PDecodeRegion},
    {"region in stripes", NALVODRUV_P2DecodeRegion}};

constexpr std::pair<const char*, ParallelEntry> kParallelEntries[] = {
    {"parallel", NALVODRUV_PDecodeJPEG},
    {"restart bands", NALVODRUV_PDecodeJPEG_RST},
    {"two halves", NALVODRUV_PDecodeJPEG_No_RST}};

// Builds 21 roads per scale: 7 whole, 3 in bands, 6 by region, 3 parallel, the adaptor and the
// gallery. Four scales and the two roads without a scale make 86. The closures capture by value
// because they outlive the loop variables.
std::vector<Road> everyRoad() {
  std::vector<Road> roads;
  for (const uint32_t s : {1, 2, 4, 8}) {
    const std::string scale = " at 1/" + std::to_string(s);
    for (const SourceKind kind : kEverySource) {
      roads.push_back({"whole from " + kindName(kind) + scale,
                       [=](ByteSpan jpeg, Size image) { return whole(jpeg, image, s, kind); }});
    }
    for (const SourceKind kind : {SourceKind::Memory, SourceKind::Path, SourceKind::Trickle}) {
      roads.push_back({"bands from " + kindName(kind) + scale,
                       [=](ByteSpan jpeg, Size image) { return bands(jpeg, image, s, kind); }});
    }
    for (const auto& [name, entry] : kRegionEntries) {
      for (const SourceKind kind : {SourceKind::Memory, SourceKind::Path}) {
        roads.push_back({name + (" from " + kindName(kind)) + scale,
                         [=, entry = entry](ByteSpan jpeg, Size image) {
                           return region(jpeg, image, s, kind, entry);
                         }});
      }
    }
    for (const auto& [name, entry] : kParallelEntries) {
      roads.push_back({name + scale, [=, entry = entry](ByteSpan jpeg, Size image) {
                         return inParallel(jpeg, image, s, entry);
                       }});
    }
    // The adaptor and the gallery work out their own output size, so they ignore the one they are
    // given.
    roads.push_back({"adaptor" + scale, [=](ByteSpan jpeg, Size) { return adaptor(jpeg, s); }});
    roads.push_back({"gallery" + scale, [=](ByteSpan jpeg, Size) { return gallery(jpeg, s); }});
  }
  roads.push_back({"mid-points", fromLastMidPoint});
  roads.push_back({"lossless crop", losslessCrop});
  return roads;
}

// Results, bytes and log lines alike. Returns how many roads succeeded on the whole file.
size_t expectSameWithoutEndMarker(const std::string& name, ByteSpan jpeg,
                                  const std::vector<Road>& roads) {
  const Size image = imageSizeOf(jpeg);
  LogCapture log;
  size_t decoded = 0;
  for (const Road& road : roads) {
    SCOPED_TRACE(name + ", " + road.name);
    // Lines left by the road before must go first, or they would count as lines of the whole
    // file's run.
    log.take();
    const Outcome expected = road.run(jpeg, image);
    const std::vector<std::string> expectedLines = log.take();
    // The size was read from the whole file, so both runs ask for the same output even where the
    // cut file would parse differently.
    const Outcome actual = road.run(withoutEndMarker(jpeg), image);
    // A road may refuse a file, but then it must refuse both versions. Pixels are compared just
    // when both succeed.
    EXPECT_EQ(actual.has_value(), expected.has_value());
    if (actual && expected) {
      EXPECT_TRUE(bytesMatch(*actual, *expected));
    }
    EXPECT_EQ(log.take(), expectedLines);
    // Counts successes on the whole file, which lets callers notice a run in which the roads agree
    // merely because they fail.
    decoded += expected.has_value();
  }
  return decoded;
}

TEST(MissingEndMarker, EveryRoadGivesWhatTheWholeFileGives) {
  const std::vector<Road> roads = everyRoad();
  // Sides of 512 and more take the threaded strategies; 64 and 528 rows end with a whole MCU row.
  for (const Size size : {Size{96, 64}, Size{100, 70}, Size{600, 528}}) {
    // A plain restart number counts MCU rows, and one with a B counts MCUs, so "3B" puts restarts
    // inside the rows.
    for (const char* switches : {"-sample 2x2", "-sample 1x1", "-sample 2x1", "-sample 1x2",
                                 "-grayscale", "-sample 2x2 -restart 1", "-sample 2x1 -restart 3B",
                                 "-sample 2x2 -progressive", "-grayscale -progressive"}) {
      const Bytes jpeg = makeJpeg(size.width, size.height, switches);
      const std::string name = std::string(switches) + ", " + std::to_string(size.width) + "x" +
                               std::to_string(size.height);
      // Not every road takes every kind of file, so full success is not asked for; more than 43 of
      // the 86 must decode, or equal failures would pass as equal results.
      EXPECT_GT(expectSameWithoutEndMarker(name, jpeg, roads), roads.size() / 2) << name;
    }
  }
}

// A sequential file in two scans, whose chroma a second decoder reads, and one in three scans.
TEST(MissingEndMarker, SplitScansGiveWhatTheWholeFileGives) {
  const Bytes jpeg = makeJpeg(100, 70);
  const std::vector<Road> roads = {
      {"whole", [](ByteSpan file, Size image) { return whole(file, image, 1, SourceKind::Path); }},
      {"bands",
       [](ByteSpan file, Size image) { return bands(file, image, 2, SourceKind::Memory); }}};
  // Both roads must decode the two-scan file. For three scans the expected count is 0, while the
  // log lines must still agree.
  EXPECT_EQ(
      expectSameWithoutEndMarker("luma, then chroma", transcodeWithScans(jpeg, "0; 1 2;"), roads),
      roads.size());
  // Still refused, with the end marker or without.
  EXPECT_EQ(expectSameWithoutEndMarker("three scans", transcodeWithScans(jpeg, "0; 1; 2;"), roads),
            0U);
}

Bytes encodedPhoto(const std::string& path) {
  const PngPixels png = readPngPlainly(readFile(path)).value();
  Bytes rgb;
  for (size_t i = 0; i < png.rgba.size(); ++i) {
    // Drops the alpha byte, the fourth of each pixel, since the encoder is given three components.
    if (i % 4 != 3) rgb.push_back(png.rgba[i]);
  }
  return compressJpeg(rgb, png.width, png.height, 3);
}

TEST(MissingEndMarker, FilesOfOtherProgramsGiveWhatTheyGiveWhole) {
  SKIP_WITHOUT_CORPUS();
  std::vector<Road> roads;
  for (const uint32_t s : {1, 2, 4, 8}) {
    const std::string scale = " at 1/" + std::to_string(s);
    for (const SourceKind kind : {SourceKind::Memory, SourceKind::Trickle}) {
      roads.push_back({"whole from " + kindName(kind) + scale,
                       [=](ByteSpan jpeg, Size image) { return whole(jpeg, image, s, kind); }});
    }
    roads.push_back({"region" + scale, [=](ByteSpan jpeg, Size image) {
                       return region(jpeg, image, s, SourceKind::Path, NALVODRUV_DecodeRegion);
                     }});
    roads.push_back({"parallel" + scale, [=](ByteSpan jpeg, Size image) {
                       return inParallel(jpeg, image, s, NALVODRUV_PDecodeJPEG);
                     }});
  }
  roads.push_back({"bands", [](ByteSpan jpeg, Size image) {
                     return bands(jpeg, image, 1, SourceKind::Memory);
                   }});
  roads.push_back({"lossless crop", losslessCrop});

  for (const std::string& path : corpusFiles("jpeg")) {
    const Bytes jpeg = readFile(path);
    const Size image = imageSizeOf(jpeg);
    // The size is tested first, so files that did not parse are not decoded. What remains must
    // decode at full size and end in FF D9, which withoutEndMarker() insists on.
    const bool valid = !image.empty() && decodeJpeg(jpeg, reduced(image, 1)).has_value();
    if (valid && jpeg.size() > 2 && jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == 0xD9) {
      // The count is ignored here, because a corpus file may be of a kind that some roads refuse.
      // The photos below are encoded by this library, and there every road must succeed.
      expectSameWithoutEndMarker(path, jpeg, roads);
    }
  }
  for (const std::string& path : corpusFiles("photos", ".png")) {
    EXPECT_EQ(expectSameWithoutEndMarker(path, encodedPhoto(path), roads), roads.size());
  }
}

// The photograph of 4032 x 3024 in 4:2:0 ends with a whole MCU row. Its twins are made here.
TEST(MissingEndMarker, TheLargePhotographAndItsTwinsGiveWhatTheyGiveWhole) {
  SKIP_WITHOUT_CORPUS();
  const Bytes photo = readFile(corpusPath("large/photo-12mp.jpg"));
  const auto fromPath = [](uint32_t s) {
    // The scale is captured by value, as the returned closure outlives this call.
    return [s](ByteSpan jpeg, Size image) { return whole(jpeg, image, s, SourceKind::Path); };
  };
  const auto threads = [](uint32_t s, ParallelEntry entry = NALVODRUV_PDecodeJPEG) {
    return [s, entry](ByteSpan jpeg, Size image) { return inParallel(jpeg, image, s, entry); };
  };
  const std::vector<Road> plain = {
      {"whole at 1/1", fromPath(1)},
      {"mid-point bands at 1/1", threads(1)},
      {"bands led by a pass at 1/8, at 1/2", threads(2)},
      {"scan and merge at 1/8",
       [](ByteSpan jpeg, Size image) {
         // This road also demands merged MCUs, so it fails if the strategy named here was not the
         // one that ran.
         return inParallel(jpeg, image, 8, NALVODRUV_PDecodeJPEG, /*merged=*/true);
       }},
      {"region at 1/2",
       [](ByteSpan jpeg, Size image) {
         return region(jpeg, image, 2, SourceKind::Path, NALVODRUV_PDecodeRegion);
       }},
      {"lossless crop", losslessCrop}};
  const std::vector<Road> restarts = {
      {"restart bands at 1/1", threads(1, NALVODRUV_PDecodeJPEG_RST)},
      {"mid-point bands at 1/4", threads(4)}};
  const std::vector<Road> progressive = {
      {"whole at 1/1", fromPath(1)}, {"whole at 1/2", fromPath(2)}, {"whole at 1/4", fromPath(4)}};
  EXPECT_EQ(expectSameWithoutEndMarker("photo", photo, plain), plain.size());
  // The restart twin gets its own roads, among them the entry point for restart bands.
  EXPECT_EQ(
      expectSameWithoutEndMarker("photo, restarts", transcodeJpeg(photo, "-restart 1"), restarts),
      restarts.size());
  EXPECT_EQ(expectSameWithoutEndMarker("photo, progressive", transcodeJpeg(photo, "-progressive"),
                                       progressive),
            progressive.size());
}

// The thumbnail's data ends where its bytes do, however the main image goes on: here with other
// tables, in a frame of either kind.
TEST(MissingEndMarker, AnEmbeddedThumbnailGivesWhatItGivesWhole) {
  constexpr Size kThumbnail = {48, 32};
  for (const char* mainSwitches : {"-quality 30", "-quality 30 -progressive"}) {
    const Bytes main = makeJpeg(128, 96, mainSwitches);
    for (const char* switches :
         {"-sample 2x2 -restart 1", "-sample 2x2 -progressive", "-grayscale -progressive"}) {
      const Bytes thumbnail = makeJpeg(kThumbnail.width, kThumbnail.height, switches);
      const auto embedded = [&](ByteSpan bytes) {
        const TempFile file(bytes);
        // The main image goes in on standard input and the thumbnail through a file, which must
        // exist until the tool has finished; hence the TempFile is a local of this lambda.
        return runTool("exiftool -Make=x '-ThumbnailImage<=" + file.path() + "' -", main);
      };
      const Bytes withWhole = embedded(thumbnail), withCut = embedded(withoutEndMarker(thumbnail));
      JpegRequest alone = reduced(kThumbnail, 1);
      alone.options = NALVO_OPTION_BANDS;
      // The reference is the thumbnail decoded on its own, with the band option because the
      // embedded one is decoded in bands.
      const Bytes expected = decodeJpeg(thumbnail, alone).value();
      for (const SourceKind kind : {SourceKind::Memory, SourceKind::Path, SourceKind::Trickle}) {
        // Both files are held against that one reference, so an error common to the two would
        // still show.
        for (const Bytes* file : {&withWhole, &withCut}) {
          SCOPED_TRACE(testing::Message() << switches << " in " << mainSwitches << " from "
                                          << kindName(kind) << (file == &withCut ? ", cut" : ""));
          const Source source(*file, kind, NALVO_COLOR_RGBA8888, NALVO_OPTION_THUMBNAIL);
          // This call opens the thumbnail and takes the place of the prepare loop, which is why
          // bands() is told not to prepare.
          ASSERT_EQ(
              NALVODRUV_InitJPEGIter(source.job(), nullptr, kThumbnail.width, kThumbnail.height),
              1);
          // A failed road turns into empty bytes, which differ from the reference, so the test
          // reports it instead of throwing.
          EXPECT_TRUE(
              bytesMatch(bands(source, kThumbnail, /*prepare=*/false).value_or(Bytes{}), expected));
        }
      }
    }
  }
}

// Data that ends inside an MCU: gray from that MCU on when it starts in the last 15 rows, else a
// failure. The MCUs of noise are long, and a restart marker before each MCU row says where it
// begins, so a cut a few bytes after one lies inside the first MCU of the row.
TEST(MissingEndMarker, DataThatEndsInsideAnMcuKeepsItsRule) {
  // Without subsampling an MCU is 8 x 8, so there are 8 to a row and 9 MCU rows, the last with 7
  // image rows.
  constexpr Size kImage = {64, 71};
  const Bytes jpeg = makeNoiseJpeg(kImage.width, kImage.height, "-sample 1x1 -restart 1");
  const Bytes picture = decodeJpeg(jpeg, reduced(kImage, 1)).value();
  const std::vector<Road> roads = {
      {"whole from memory",
       [](ByteSpan file, Size image) { return whole(file, image, 1, SourceKind::Memory); }},
      {"whole from a trickle",
       [](ByteSpan file, Size image) { return whole(file, image, 1, SourceKind::Trickle); }},
      {"bands", [](ByteSpan file, Size image) { return bands(file, image, 1, SourceKind::Path); }},
      {"parallel", [](ByteSpan file, Size image) {
         return inParallel(file, image, 1, NALVODRUV_PDecodeJPEG);
       }}};
  for (const uint32_t mcuRow : {6U, 7U, 8U}) {
    for (const size_t into : {3, 40}) {
      // The marker before MCU row n is number n - 1, so rows 6, 7 and 8 follow Rst5, Rst6 and
      // Rst7. Numbers repeat after eight, so this would not hold past row 8.
      const auto marker = static_cast<Marker>(static_cast<uint32_t>(Marker::Rst0) + mcuRow - 1);
      // The 2 steps over the marker itself, which leaves 3 or 40 bytes of the row's first MCU.
      const ByteSpan cut = ByteSpan(jpeg).first(findMarker(jpeg, marker) + 2 + into);
      Outcome expected;
      // MCU row 6 starts at 48, and 48 + 15 = 63 falls short of 71, so failure is expected. Row 7
      // starts at 56, and 56 + 15 = 71 just reaches it, so the rest turns gray.
      if (mcuRow * 8 + 15 >= kImage.height) {
        expected = picture;
        // Gray starts at the first pixel of the row because its first MCU is already cut: for MCU
        // row 7 that is byte 64 * 56 * 4 = 14336. Color bytes become 128 and alpha stays opaque.
        for (size_t i = size_t{kImage.width} * mcuRow * 8 * 4; i < picture.size(); ++i) {
          (*expected)[i] = i % 4 == 3 ? 255 : 128;
        }
      }
      for (const Road& road : roads) {
        SCOPED_TRACE(road.name + ", " + std::to_string(into) + " bytes into MCU row " +
                     std::to_string(mcuRow));
        const Outcome actual = road.run(cut, kImage);
        ASSERT_EQ(actual.has_value(), expected.has_value());
        if (actual) {
          EXPECT_TRUE(bytesMatch(*actual, *expected));
        }
      }
    }
  }
}

}  // namespace
}  // namespace nalvo::test
