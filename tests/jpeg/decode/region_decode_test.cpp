// Child jobs, the region map, and every entry point for regions.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <thread>

#include "jpeg/decode/child_job.h"
#include "jpeg/decode/region_stripes.h"
#include "nalvo/probe.h"
#include "support/allocation_failure.h"
#include "support/jpeg_fixtures.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

// Both sides leave a remainder (601 = 75 * 8 + 1, 403 = 50 * 8 + 3), so areas that reach the right
// or bottom edge end in partly filled blocks.
constexpr uint32_t kWidth = 601;
constexpr uint32_t kHeight = 403;
constexpr uint8_t kUnwritten = 0xA5;

struct Area {
  uint32_t x, y, width, height;
};

// Besides the whole picture there are its last pixel alone, an area that ends exactly in the
// bottom right corner (530 + 71 = 601, 300 + 103 = 403), a 3 by 2 speck and a low strip. Tests
// pick some of them by index, so the order matters.
constexpr Area kAreas[] = {
    {0, 0, kWidth, kHeight}, {277, 37, 130, 299}, {kWidth - 1, kHeight - 1, 1, 1},
    {530, 300, 71, 103},     {261, 9, 3, 2},      {69, 150, 200, 17}};

using RegionEntry = decltype(&NALVODRUV_DecodeRegion);
// All three share one signature, which lets the tests loop over them. The first is the default of
// regionOf and serves as the reference for the others.
constexpr RegionEntry kEntries[] = {NALVODRUV_DecodeRegion, NALVODRUV_PDecodeRegion,
                                    NALVODRUV_P2DecodeRegion};

// Empty when the decode fails.
Bytes regionOf(DecInfo* job, Area area, uint32_t sampleSize = 1, RegionEntry entry = kEntries[0]) {
  Bytes pixels(outputSize(job->colorType, area.width, area.height), kUnwritten);
  // The area is given in pixels of the reduced picture, whose size is rounded down here: at 1/4 it
  // is 150 by 100. Only the area is written, so the buffer has its size and not that of the
  // picture.
  const int result =
      entry(job, pixels.data(), kWidth / sampleSize, kHeight / sampleSize,
            NALVO_PACK_PAIR(area.x, area.y), NALVO_PACK_PAIR(area.width, area.height), sampleSize);
  return result ? pixels : Bytes{};
}

// The sample size must be the one that the whole picture was decoded with, since it gives the row
// length of that picture. Pixels are taken to be four bytes.
Bytes cropOf(ByteSpan whole, Area area, uint32_t sampleSize = 1) {
  return cropPixels(whole, kWidth / sampleSize, 4, area.x, area.y, area.width, area.height);
}

Bytes wholeOf(ByteSpan jpeg, uint32_t sampleSize = 1) {
  return decodeJpeg(jpeg, {kWidth / sampleSize, kHeight / sampleSize}).value();
}

// A source whose region map is built at once, which needs the keep-state option. The check is an
// EXPECT because an ASSERT returns from its function and can't be used in a constructor.
struct MappedSource : Source {
  explicit MappedSource(ByteSpan jpeg, SourceKind kind = SourceKind::Memory,
                        uint32_t colorType = NALVO_COLOR_RGBA8888)
      : Source(jpeg, kind, colorType, NALVO_OPTION_KEEP_STATE) {
    EXPECT_EQ(NALVODRUV_ScanHuffmanInfo(job()), 1);
  }
};

TEST(RegionDecode, EqualsTheCropOfTheWholeImage) {
  for (const char* switches :
       {"-sample 2x2", "-sample 1x1 -restart 10B", "-sample 2x1 -restart 1", "-sample 1x3",
        "-grayscale -sample 2x2", "-rgb", "-sample 2x2 -progressive",
        "-sample 2x1 -progressive -restart 24B", "-sample 2x2,1x2,1x2 -restart 7B",
        "-sample 1x2,1x2,1x2", "-sample 2x2,2x1,1x2", "-sample 2x2 -restart 2",
        "-sample 2x1 -progressive", "-sample 1x2 -progressive -restart 10B",
        "-grayscale -sample 2x2 -progressive -restart 3B", "-sample 4x1", "-sample 3x1",
        "-sample 4x2 -restart 5B"}) {
    const Bytes jpeg = makeJpeg(kWidth, kHeight, switches);
    const Bytes whole = wholeOf(jpeg);
    // No region map is made for a sampling factor of 4.
    const bool mappable = !std::string_view(switches).starts_with("-sample 4");
    // Without a map only the plain entry is compared; with one, all three entries must give the
    // same pixels.
    const Source unmapped(jpeg);
    std::optional<MappedSource> mapped;
    if (mappable) mapped.emplace(jpeg, SourceKind::Path);
    for (const Area& area : kAreas) {
      SCOPED_TRACE(testing::Message() << switches << " at " << area.x << ", " << area.y);
      const Bytes expected = cropOf(whole, area);
      EXPECT_TRUE(bytesMatch(regionOf(unmapped.job(), area), expected));
      if (!mapped) continue;
      for (const RegionEntry entry : kEntries) {
        EXPECT_TRUE(bytesMatch(regionOf(mapped->job(), area, 1, entry), expected));
      }
    }
  }
}

TEST(RegionDecode, ReadsOnlyTheDataOfTheRegion) {
  for (const char* switches : {"", "-progressive"}) {
    const Bytes jpeg = makeJpeg(kWidth, kHeight, switches);
    const MappedSource source(jpeg);
    // The map is built before the data is overwritten. The damage starts 20 bytes after the first
    // scan's marker, near the top of the picture, while the area starts at row 300: a decoder that
    // read its way down from the top would run into it.
    auto* data = static_cast<uint8_t*>(source.io()->source) + findMarker(jpeg, Marker::Sos) + 20;
    std::fill_n(data, 100, 0x11);
    EXPECT_TRUE(bytesMatch(regionOf(source.job(), kAreas[3]), cropOf(wholeOf(jpeg), kAreas[3])));
  }
}

TEST(RegionDecode, ReducedRegionsAreCloseToTheReducedImageFromAnyThread) {
  for (const char* switches : {"", "-progressive"}) {
    const Bytes jpeg = makeJpeg(kWidth, kHeight, switches);
    const MappedSource source(jpeg);
    // Declared after the source, so the threads are joined before the source is destroyed, also
    // when the test returns early.
    std::vector<std::jthread> threads;
    for (const uint32_t sampleSize : {2, 4, 8, 16}) {
      // The same part of the picture at each scale: {100, 25, 200, 175} at 1/2 and {12, 3, 25, 21}
      // at 1/16, where the whole is 37 by 25.
      const Area area = {200 / sampleSize, 50 / sampleSize, 400 / sampleSize, 350 / sampleSize};
      const Bytes alone = regionOf(source.job(), area, sampleSize);
      // Regions of this map need only be close to the reduced image, with a wider margin at 1/16.
      // Their own result is the exact reference for the threads below.
      EXPECT_LT(meanDifference(alone, cropOf(wholeOf(jpeg, sampleSize), area, sampleSize)),
                sampleSize == 16 ? 12 : 4)
          << switches << " at 1/" << sampleSize;
      // The area and the reference are captured by value because they end with this pass of the
      // loop, while the thread may still run. Threads of earlier scales are at work on the same
      // job while the next reference is decoded.
      threads.emplace_back([&source, area, sampleSize, alone] {
        for (const RegionEntry entry : kEntries) {
          EXPECT_TRUE(bytesMatch(regionOf(source.job(), area, sampleSize, entry), alone))
              << sampleSize;
        }
      });
    }
  }
}

TEST(RegionDecode, SplitsOnlyWhatCanBeSplit) {
  const Bytes jpeg = makeJpeg(kWidth, kHeight);
  const struct {
    const char* what;
    RegionEntry entry;
    uint32_t rows, colorType;
    SourceKind kind;
    // Counts all children made for the job, including one made for a fall-back. With the halving
    // entry, 1 means that the region was not split: 64 rows are enough for two halves, 63 are not.
    uint32_t children;
  } cases[] = {
      {"halves", NALVODRUV_PDecodeRegion, 64, NALVO_COLOR_RGB565, SourceKind::Path, 2},
      {"too low", NALVODRUV_PDecodeRegion, 63, NALVO_COLOR_RGBA8888, SourceKind::Path, 1},
      {"planar", NALVODRUV_PDecodeRegion, 300, NALVO_COLOR_I420, SourceKind::Memory, 1},
      {"stream", NALVODRUV_PDecodeRegion, 300, NALVO_COLOR_RGBA8888, SourceKind::Stream, 1},
      {"owned", NALVODRUV_PDecodeRegion, 300, NALVO_COLOR_RGBA8888, SourceKind::OwnedMemory, 2},
      // The stripes are children of one child. A second would be the fall-back to one thread.
      {"stripes", NALVODRUV_P2DecodeRegion, 300, NALVO_COLOR_BGRA8888, SourceKind::Memory, 1},
      {"one stripe", NALVODRUV_P2DecodeRegion, 64, NALVO_COLOR_BGRA8888, SourceKind::Memory, 2},
      {"planar stripes", NALVODRUV_P2DecodeRegion, 300, NALVO_COLOR_NV21, SourceKind::Memory, 1},
  };
  for (const auto& c : cases) {
    // A new source for each case, so that the count starts at zero.
    const MappedSource source(jpeg, c.kind, c.colorType);
    const Area area = {30, 20, 100, c.rows};
    const Bytes pixels = regionOf(source.job(), area, 1, c.entry);
    // The counts have to be read before the reference decode below, which runs on the same job and
    // may make children of its own.
    EXPECT_EQ(source.job()->family.childrenMade, c.children) << c.what;
    EXPECT_EQ(source.job()->family.childCount, 0U) << c.what;
    EXPECT_TRUE(!pixels.empty() && bytesMatch(pixels, regionOf(source.job(), area))) << c.what;
  }
}

TEST(RegionDecode, WritesOnlyThePartInsideTheImage) {
  const Bytes jpeg = makeJpeg(kWidth, kHeight);
  const MappedSource source(jpeg);
  // The area asked for below is 20 by 400 from (591, 303), of which 601 - 591 = 10 columns and 403
  // - 303 = 100 rows lie in the picture.
  const Bytes inside = cropOf(wholeOf(jpeg), {591, 303, 10, 100});
  for (const RegionEntry entry : kEntries) {
    const Bytes pixels = regionOf(source.job(), {591, 303, 20, 400}, 1, entry);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(bytesMatch(cropPixels(pixels, 20, 4, 0, 0, 10, 100), inside));
    // The ten columns to the right take 10 * 400 * 4 = 16,000 bytes and the 300 rows below the
    // picture 10 * 300 * 4 = 12,000. Both must still hold the fill value.
    EXPECT_EQ(cropPixels(pixels, 20, 4, 10, 0, 10, 400), Bytes(16'000, kUnwritten));
    EXPECT_EQ(cropPixels(pixels, 20, 4, 0, 100, 10, 300), Bytes(12'000, kUnwritten));
    // An area that starts just below the last row has nothing to decode and fails. So does one at
    // the largest coordinates, where adding the width of 8 in 32 bits would wrap around to 7 and
    // seem to lie inside.
    EXPECT_TRUE(regionOf(source.job(), {0, kHeight, 8, 100}, 1, entry).empty());
    EXPECT_TRUE(regionOf(source.job(), {UINT32_MAX, UINT32_MAX, 8, 100}, 1, entry).empty());
  }
}

TEST(RegionMap, IsBuiltByTheFirstDecodeThatNeedsIt) {
  const Bytes jpeg = makeJpeg(kWidth, kHeight);
  const Bytes whole = wholeOf(jpeg);
  const Source source(jpeg, SourceKind::Memory, NALVO_COLOR_RGBA8888, NALVO_OPTION_KEEP_STATE);
  EXPECT_TRUE(bytesMatch(regionOf(source.job(), kAreas[1]), cropOf(whole, kAreas[1])));
  EXPECT_EQ(source.job()->jpeg.keptDecoder, nullptr);  // that map was the child's own

  for (const uint32_t sampleSize : {4, 1}) {
    Bytes pixels(outputSize(NALVO_COLOR_RGBA8888, kWidth / sampleSize, kHeight / sampleSize));
    ASSERT_EQ(NALVODRUV_DecodeJPEG(source.job(), pixels.data(), kWidth / sampleSize,
                                   kHeight / sampleSize),
              1);
    EXPECT_LT(meanDifference(pixels, wholeOf(jpeg, sampleSize)), 2);
  }
  // The decodes above already built the map, and asking for it again returns 0. The first abort
  // finds the decoder that was kept with it, and the second finds none, so the first released it.
  EXPECT_EQ(NALVODRUV_ScanHuffmanInfo(source.job()), 0);
  EXPECT_EQ(NALVODRUV_AbortJPEGIter(source.job()), NALVO_BAND_DONE);
  EXPECT_EQ(NALVODRUV_AbortJPEGIter(source.job()), NALVO_BAND_NO_DECODER);
}

// Each function starts from a job that has a map and then decodes the whole picture in a way that
// does not use it. A region left over from the map would crop the output or leave pixels
// unwritten.
TEST(RegionMap, LeavesNoRegionBehindForTheDecodesThatDoNotUseIt) {
  using Decode = bool (*)(DecInfo * job, uint8_t * pixels);
  const Decode decodes[] = {
      [](DecInfo* job, uint8_t* pixels) {
        NALVODRUV_DestroyJpegInfo(job);
        return NALVODRUV_DecodeJPEG(job, pixels, kWidth, kHeight) == 1;
      },
      [](DecInfo* job, uint8_t* pixels) {
        NALVODRUV_SetDecOption(job, 0);
        return NALVODRUV_PDecodeJPEG_No_RST(job, pixels, kWidth, kHeight, 1) == 1;
      },
      [](DecInfo* job, uint8_t* pixels) {
        // Asks for 806 rows where the picture has 403: the surplus must be cut off and the picture
        // finished in a single call.
        return NALVODRUV_PrepareJPEGIter(job, kWidth, kHeight) == NALVO_BAND_DONE &&
               NALVODRUV_DecodeJPEGIter(job, pixels, kWidth, kHeight, 0, 2 * kHeight) ==
                   NALVO_BAND_DONE;
      },
      [](DecInfo* job, uint8_t* pixels) {
        return NALVODRUV_SkiaInitializeJPEG(job, 1) &&
               NALVODRUV_SkiaDecodeJPEG(job, pixels, 1) == 1;
      },
  };
  const Bytes jpeg = makeJpeg(kWidth, kHeight);
  const Bytes whole = wholeOf(jpeg);
  for (const Decode& decode : decodes) {
    SCOPED_TRACE(&decode - decodes);
    Bytes pixels(whole.size(), kUnwritten);
    // The temporary source lives until the end of this statement, so the job stays valid for the
    // whole decode.
    EXPECT_TRUE(decode(MappedSource(jpeg).job(), pixels.data()));
    EXPECT_TRUE(bytesMatch(pixels, whole));
  }
}

TEST(RegionMap, GetsOneAttempt) {
  const Bytes good = makeJpeg(kWidth, kHeight);
  const struct {
    const char* what;
    // Held by value, since most of the files are temporaries made in the table itself.
    Bytes jpeg;
    bool cancelled;
  } cases[] = {
      {"cut in the middle", Bytes(good.begin(), good.begin() + std::ssize(good) / 2), false},
      {"cut in the last row", Bytes(good.begin(), good.end() - 200), false},
      {"4:1:1", makeJpeg(kWidth, kHeight, "-sample 4x1"), false},
      {"cancelled", good, true},
  };
  for (const auto& c : cases) {
    const Source source(c.jpeg, SourceKind::Memory, NALVO_COLOR_RGBA8888, NALVO_OPTION_KEEP_STATE);
    // The cancel is in place before the first attempt and is lifted before the second. The file is
    // intact, so the second 0 shows that one failed attempt rules out a map for this job.
    source.job()->cancelState = c.cancelled ? NALVO_CANCELLED : 0;
    EXPECT_EQ(NALVODRUV_ScanHuffmanInfo(source.job()), 0) << c.what;
    source.job()->cancelState = 0;
    EXPECT_EQ(NALVODRUV_ScanHuffmanInfo(source.job()), 0) << c.what;
    // The regions fail as well, even at the top of the file that lacks only its last 200 bytes.
    for (const RegionEntry entry : kEntries) {
      EXPECT_TRUE(regionOf(source.job(), {0, 0, 64, 200}, 1, entry).empty()) << c.what;
    }
  }
  EXPECT_EQ(NALVODRUV_ScanHuffmanInfo(Source(good).job()), 0);
  // From a FILE the map can be built, as the constructor checks, but regions can't be decoded.
  EXPECT_TRUE(regionOf(MappedSource(good, SourceKind::File).job(), kAreas[1]).empty());
}

TEST(RegionInstances, BorrowTheMapAndAreCancelledWithTheirParent) {
  const Bytes jpeg = makeJpeg(kWidth, kHeight);
  const MappedSource source(jpeg);
  const Area area = kAreas[1];
  const uint64_t origin = NALVO_PACK_PAIR(area.x, area.y);
  const uint64_t size = NALVO_PACK_PAIR(area.width, area.height);
  std::vector<DecInfoPtr> children;
  // Makes one instance more than a parent has slots for, so the last one is not entered in its
  // list. The vector is declared after the source, so the instances are destroyed before their
  // parent.
  for (int i = 0; i <= NALVO_MAX_CHILDREN; ++i) {
    children.emplace_back(NALVODRUV_CreateRegionDecoderInstance(source.job(), origin, size, 1));
  }

  const Bytes expected = cropOf(wholeOf(jpeg), area);
  Bytes first(expected.size()), second(expected.size());
  DecInfo* withoutSlot = children.back().get();
  EXPECT_EQ(NALVODRUV_DecodeRegionBase(withoutSlot, first.data(), kWidth, kHeight), 1);
  EXPECT_EQ(
      NALVODRUV_PDecodeRegionBase(withoutSlot, second.data(), kWidth, kHeight, origin, size, 1), 1);
  EXPECT_TRUE(first == expected && second == expected);
  // Having no kept decoder of its own, the child must have decoded through the parent's map.
  EXPECT_EQ(withoutSlot->jpeg.keptDecoder, nullptr);

  // The cancel must reach a child in a slot, the one without a slot, and the parent's own regions.
  cancelJob(*source.job());
  EXPECT_EQ(NALVODRUV_DecodeRegionBase(children[0].get(), first.data(), kWidth, kHeight), 0);
  EXPECT_EQ(NALVODRUV_DecodeRegionBase(withoutSlot, first.data(), kWidth, kHeight), 0);
  EXPECT_TRUE(regionOf(source.job(), area).empty());
}

TEST(RegionStripes, ServeAChildOverAnotherSource) {
  const Bytes jpeg = makeJpeg(kWidth, kHeight);
  const MappedSource parent(jpeg, SourceKind::File);
  // The parent's map comes from a FILE, which regions can't be read from, and the child reads the
  // same bytes from memory. Offsets in the map hold for both because the data is identical.
  const DecInfoPtr child(jpeg::DRUVJ_CreateTemporaryDecInfoWithIIO(parent.job(), NALVO_IO_MEMORY,
                                                                   jpeg.data(), jpeg.size()));
  // The stripe functions are called directly here, so the test sets these two fields itself before
  // the list is made. The result starts as success and is checked again after the stripes have
  // run.
  child->sampleSize = 1;
  child->result = 1;
  Bytes pixels(outputSize(NALVO_COLOR_RGBA8888, 50, 300));
  // At 100 rows no list of stripes is made; at 300 rows there is one.
  EXPECT_EQ(jpeg::DRUVJ_MakeRDJobList(child.get(), pixels.data(), 0, NALVO_PACK_PAIR(50, 100)), 0);
  ASSERT_EQ(jpeg::DRUVJ_MakeRDJobList(child.get(), pixels.data(), NALVO_PACK_PAIR(7, 100),
                                      NALVO_PACK_PAIR(50, 300)),
            1);

  jpeg::DecodeThreadParam param = {};
  jpeg::set_parameter(&param, child.get(), pixels.data(), 7, 100, 50, 300, 1, kHeight);
  // Runs the worker on this thread until the list is used up: four stripes, each with a child of
  // its own, after which no job is left to hand out.
  jpeg::decode_jpeg_greedy(&param);
  EXPECT_EQ(child->result, 1);
  EXPECT_EQ(child->family.childrenMade, 4U);
  EXPECT_EQ(jpeg::DRUVJ_GetOneJob(child.get()), nullptr);
  EXPECT_TRUE(bytesMatch(pixels, cropOf(wholeOf(jpeg), {7, 100, 50, 300})));
}

TEST(RegionDecode, FailsCleanlyOnEveryAllocation) {
  const Area area = {16, 100, 40, 100};
  for (const char* switches : {"", "-progressive"}) {
    const Bytes jpeg = makeJpeg(64, 200, switches);
    const Bytes expected = cropPixels(decodeJpeg(jpeg, {64, 200}).value(), 64, 4, 16, 100, 40, 100);
    for (const RegionEntry entry : kEntries) {
      Bytes pixels(expected.size());
      failEachAllocation(
          [&] {
            // The job is created inside each attempt, unlike in the test of the parallel
            // strategies, so failures while creating it and while building the map are covered
            // too.
            const DecInfoPtr job(NALVODRUV_CreateDecInfo(NALVO_IO_MEMORY, jpeg.data(), jpeg.size(),
                                                         NALVO_COLOR_RGBA8888,
                                                         NALVO_OPTION_KEEP_STATE));
            return NALVODRUV_ScanHuffmanInfo(job.get()) &&
                   entry(job.get(), pixels.data(), 64, 200, NALVO_PACK_PAIR(area.x, area.y),
                         NALVO_PACK_PAIR(area.width, area.height), 1);
          },
          [&](bool decoded, bool failed) {
            // A decode that reports success must have the right pixels, and one that fails must
            // have met a refused allocation. The buffer is cleared so that earlier pixels can't
            // satisfy the next attempt.
            EXPECT_TRUE(decoded ? pixels == expected : failed);
            std::fill(pixels.begin(), pixels.end(), 0);
          });
    }
  }
}

// A reduced region is cut from the same scaled picture, so it also equals the crop bit for bit,
// whether or not the image is a whole number of MCUs and takes the one-pass transforms. Through the
// region map, a progressive tile is made from the scans and with the transforms of the whole
// picture, which at 1/2 and 1/4 stops reading scans once it has the terms that it keeps.
TEST(RegionDecode, RegionsAtEveryScaleEqualTheCropOfTheImageAtThatScale) {
  const Bytes sequential = makeJpeg(640, 384, "-sample 2x1");
  // 640 by 384 is a whole number of 16 by 16 MCUs (40 by 24), and 641 by 389 is not. In the scan
  // scripts the components come before the colon and the spectral range and bit positions after
  // it; the last two files start with a DC scan that leaves out one component.
  const struct {
    std::string what;
    Bytes jpeg;
    bool dcOnlyAtOneEighth;  // a whole decode reads only the first scan there, unmapped regions not
  } files[] = {
      {"2x2", makeJpeg(640, 384, "-sample 2x2"), false},
      {"2x1, restarts", makeJpeg(641, 389, "-sample 2x1 -restart 10B"), false},
      {"gray 2x2", makeJpeg(641, 389, "-grayscale -sample 2x2"), false},
      {"4x1", makeJpeg(641, 389, "-sample 4x1"), false},
      {"2x2,1x2,1x2", makeJpeg(640, 384, "-sample 2x2,1x2,1x2"), false},
      {"progressive 1x1", makeJpeg(641, 389, "-sample 1x1 -progressive"), false},
      {"progressive 1x1, whole MCUs", makeJpeg(640, 384, "-sample 1x1 -progressive"), true},
      {"progressive 1x2", makeJpeg(641, 389, "-sample 1x2 -progressive"), false},
      {"progressive 2x1", makeJpeg(641, 389, "-sample 2x1 -progressive -restart 10B"), false},
      {"progressive 2x1, whole MCUs", makeJpeg(640, 384, "-sample 2x1 -progressive"), true},
      {"progressive 2x2", makeJpeg(640, 384, "-sample 2x2 -progressive"), true},
      {"progressive 2x2, restarts", makeJpeg(640, 384, "-sample 2x2 -progressive -restart 3B"),
       true},
      {"progressive 2x2, not whole MCUs", makeJpeg(641, 389, "-sample 2x2 -progressive"), false},
      {"progressive gray", makeJpeg(641, 389, "-grayscale -progressive"), true},
      {"progressive gray 2x2, restarts",
       makeJpeg(640, 384, "-grayscale -sample 2x2 -progressive -restart 2"), true},
      {"first DC scan of 0 and 2",
       transcodeWithScans(sequential,
                          "0 2: 0 0 0 1; 1: 0 0 0 0; 0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0; "
                          "0 2: 0 0 1 0;",
                          ""),
       false},
      {"first DC scan of 1 and 2, not whole MCUs",
       transcodeWithScans(makeJpeg(641, 389, "-sample 1x2"),
                          "1 2: 0 0 0 0; 0: 0 0 0 0; 0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0;", ""),
       false},
  };
  for (const auto& file : files) {
    ImageInfo info;
    const Source unmapped(file.jpeg);
    std::optional<MappedSource> mapped;
    // No region map is made for a sampling factor of 4.
    if (!file.what.starts_with("4x")) mapped.emplace(file.jpeg);
    ASSERT_EQ(NALVODRUV_Parser(unmapped.job(), &info), 1);
    for (const uint32_t sampleSize : {1, 2, 4, 8}) {
      const uint32_t width = info.width / sampleSize, height = info.height / sampleSize;
      const Bytes whole = decodeJpeg(file.jpeg, {width, height}).value();
      // The areas are in full-size pixels and are divided by the sample size: {17, 33, 90, 50}
      // becomes {2, 4, 11, 6} at 1/8. The last one ends at 640 and 384, the edges of the smaller
      // pictures.
      for (const Area area : {Area{0, 0, 90, 50}, Area{264, 40, 200, 100}, Area{17, 33, 90, 50},
                              Area{520, 17, 120, 300}, Area{300, 296, 340, 88}}) {
        const Area scaled = {area.x / sampleSize, area.y / sampleSize, area.width / sampleSize,
                             area.height / sampleSize};
        const Bytes expected =
            cropPixels(whole, width, 4, scaled.x, scaled.y, scaled.width, scaled.height);
        // The cast gives both entries the same pointer type, which a braced list in a range-based
        // for needs. A null pointer stands for a file that has no map.
        for (const Source* source :
             {&unmapped, static_cast<const Source*>(mapped ? &*mapped : nullptr)}) {
          // Only the unmapped source is left out; through the map, the same files must match at
          // 1/8 too.
          if (!source || (source == &unmapped && file.dcOnlyAtOneEighth && sampleSize == 8)) {
            continue;
          }
          Bytes pixels(expected.size(), kUnwritten);
          ASSERT_EQ(
              NALVODRUV_DecodeRegion(source->job(), pixels.data(), width, height,
                                     NALVO_PACK_PAIR(scaled.x, scaled.y),
                                     NALVO_PACK_PAIR(scaled.width, scaled.height), sampleSize),
              1);
          EXPECT_TRUE(bytesMatch(pixels, expected))
              << file.what << (source == &unmapped ? "" : " through the map") << " at 1/"
              << sampleSize << ", " << scaled.x << ", " << scaled.y;
        }
      }
    }
  }
}

// Tiles that a gallery asks of progressive files that other programs wrote: the corpus's large
// photo made progressive, and every progressive file of the corpus, damaged ones included, that
// has a region map and decodes whole.
TEST(RegionDecode, TilesOfProgressiveCorpusFilesEqualTheCropOfThePicture) {
  SKIP_WITHOUT_CORPUS();
  std::vector<std::pair<std::string, Bytes>> files = {
      {"photo-12mp made progressive",
       transcodeJpeg(readFile(corpusPath("large/photo-12mp.jpg")), "-progressive")}};
  for (const char* folder : {"jpeg", "jpeg-damaged"}) {
    for (const std::string& path : corpusFiles(folder)) files.emplace_back(path, readFile(path));
  }
  for (const auto& [name, jpeg] : files) {
    ImageInfo info{};
    // A plain source and not a MappedSource, whose constructor would report a failure for files
    // that can't have a map. Here such files are passed over.
    const Source mapped(jpeg, SourceKind::Memory, NALVO_COLOR_RGBA8888, NALVO_OPTION_KEEP_STATE);
    if (NALVODRUV_Parser(mapped.job(), &info) != 1 || !info.progressive ||
        NALVODRUV_ScanHuffmanInfo(mapped.job()) != 1) {
      continue;
    }
    for (const uint32_t sampleSize : {1, 2, 4, 8}) {
      const uint32_t width = info.width / sampleSize, height = info.height / sampleSize;
      // At most half of either dimension, so tiles fit into small pictures as well: 37 by 25 gives
      // a side of 12. A reduced dimension below 2 gives a side of 0, and that scale is skipped.
      const uint32_t side = std::min({512U, width / 2, height / 2});
      const std::optional<Bytes> whole = decodeJpeg(jpeg, {width, height});
      if (!whole || side == 0) continue;
      // The 3 extra pixels move the tile off the exact middle, and the minimum keeps it inside
      // narrow pictures: at a width of 4 and a side of 2 it starts at 2, not at 5. Downwards a
      // third plus at most a half always fits.
      const Area middle = {std::min(width / 2 + 3, width - side), height / 3, side, side};
      for (const Area tile :
           {Area{0, 0, side, side}, middle, Area{width - side, height - side, side, side}}) {
        Bytes pixels(outputSize(NALVO_COLOR_RGBA8888, side, side), kUnwritten);
        // From here on a failure counts as an error, because the file has a map and the whole
        // picture decodes at this scale.
        ASSERT_EQ(NALVODRUV_DecodeRegion(mapped.job(), pixels.data(), width, height,
                                         NALVO_PACK_PAIR(tile.x, tile.y),
                                         NALVO_PACK_PAIR(side, side), sampleSize),
                  1)
            << name << " at 1/" << sampleSize << ", " << tile.x << ", " << tile.y;
        EXPECT_TRUE(bytesMatch(pixels, cropPixels(*whole, width, 4, tile.x, tile.y, side, side)))
            << name << " at 1/" << sampleSize << ", " << tile.x << ", " << tile.y;
      }
    }
  }
}

// At sample sizes that no transform gives, a region is resampled. Two buffers filled differently
// come out equal only when every pixel of the region is written.
TEST(RegionDecode, ResampledRegionsWriteEveryPixel) {
  for (const char* switches : {"", "-grayscale", "-sample 1x1 -restart 10B"}) {
    const Bytes jpeg = makeJpeg(kWidth, kHeight, switches);
    const MappedSource mapped(jpeg);
    const Source unmapped(jpeg);
    for (const uint32_t sampleSize : {3, 5, 9, 10, 12, 24}) {
      const uint32_t width = kWidth / sampleSize, height = kHeight / sampleSize;
      const Bytes whole = wholeOf(jpeg, sampleSize);
      // An area inside the picture, one that leaves out just the first row and column, and the
      // last three rows at full width. At 1/24 the picture is 25 by 16, so these are 12 by 8, 24
      // by 15 and 25 by 3.
      for (const Area area : {Area{width / 3, height / 4, width / 2, height / 2},
                              Area{1, 1, width - 1, height - 1}, Area{0, height - 3, width, 3}}) {
        SCOPED_TRACE(testing::Message() << switches << " at 1/" << sampleSize << ", " << area.y);
        for (const Source* source : {&unmapped, static_cast<const Source*>(&mapped)}) {
          std::array<Bytes, 2> pixels;
          for (const uint8_t fill : {0x00, 0xFF}) {
            // The lowest bit of the fill value is the index: 0x00 goes to the first buffer and
            // 0xFF to the second.
            Bytes& out = pixels[fill & 1];
            out.assign(outputSize(NALVO_COLOR_RGBA8888, area.width, area.height), fill);
            ASSERT_EQ(NALVODRUV_DecodeRegion(source->job(), out.data(), width, height,
                                             NALVO_PACK_PAIR(area.x, area.y),
                                             NALVO_PACK_PAIR(area.width, area.height), sampleSize),
                      1);
          }
          EXPECT_EQ(pixels[0], pixels[1]);
          // Equal buffers show only that each pixel was written, so the content is compared too.
          // Resampling a region need not give the exact pixels of the resampled picture, hence a
          // mean difference and not equality.
          EXPECT_LT(meanDifference(pixels[0], cropOf(whole, area, sampleSize)), 12);
        }
      }
    }
  }
}

}  // namespace
}  // namespace nalvo::test
