// A file that another picture replaces by a rename while a job made from its path decodes: every
// band, region and thread reads the file that the job opened, or the decode fails.
#include <gtest/gtest.h>

#include "nalvo/jpeg_decode.h"
#include "nalvo/probe.h"
#include "support/jpeg_fixtures.h"
#include "support/pictures.h"
#include "support/replaced_file.h"
#include "support/sources.h"

namespace nalvo::test {
namespace {

constexpr uint32_t kWidth = 1031, kHeight = 1459;

// What takes the file's place: the same size, larger and smaller.
struct Replacement {
  const char* label;
  Bytes jpeg;
};

std::vector<Replacement> replacementsFor(const char* switches) {
  return {{"another picture of its size", makeNoiseJpeg(kWidth, kHeight, switches)},
          {"a larger picture", makeJpeg(kWidth * 2, kHeight + 300, switches)},
          {"a smaller picture", makeJpeg(kWidth / 2, kHeight / 3, switches)}};
}

const char* pathOf(const Source& source) { return static_cast<const char*>(source.io()->source); }

using WholeEntry = decltype(&NALVODRUV_PDecodeJPEG);
using RegionEntry = decltype(&NALVODRUV_DecodeRegion);

// Empty after a failure, which is allowed; mixed pixels are not.
Bytes decodeWhole(const Source& source, WholeEntry entry, uint32_t sampleSize) {
  ImageInfo info{};
  NALVODRUV_Parser(source.job(), &info);
  const uint32_t width = kWidth / sampleSize, height = kHeight / sampleSize;
  Bytes pixels(outputSize(NALVO_COLOR_RGBA8888, width, height), 0x5A);
  return entry(source.job(), pixels.data(), width, height, sampleSize) ? pixels : Bytes{};
}

TEST(ReplacedSource, EveryParallelDecodeReadsTheFileItOpened) {
  struct Road {
    const char* label;
    WholeEntry entry;
    const char* switches;
    uint32_t sampleSize;
  };
  const Road roads[] = {{"bands at restart markers", NALVODRUV_PDecodeJPEG_RST, "-restart 2", 1},
                        {"bands without restart markers", NALVODRUV_PDecodeJPEG_No_RST, "", 1},
                        {"the choice of strategy", NALVODRUV_PDecodeJPEG, "-restart 3", 1},
                        {"the choice, without markers", NALVODRUV_PDecodeJPEG, "", 1},
                        {"scan and merge", NALVODRUV_PDecodeJPEG, "", 8},
                        {"progressive", NALVODRUV_PDecodeJPEG, "-progressive", 1}};
  for (const Road& road : roads) {
    const Bytes jpeg = makeJpeg(kWidth, kHeight, road.switches);
    const Bytes expected =
        decodeJpeg(jpeg, {kWidth / road.sampleSize, kHeight / road.sampleSize, NALVO_COLOR_RGBA8888,
                          0, static_cast<int32_t>(road.sampleSize)})
            .value();
    for (const Replacement& replacement : replacementsFor(road.switches)) {
      SCOPED_TRACE(testing::Message() << road.label << ", replaced by " << replacement.label);
      const Source source(jpeg, SourceKind::Path);
      const ReplacedAfterFirstOpen replaced(pathOf(source), replacement.jpeg);
      const Bytes pixels = decodeWhole(source, road.entry, road.sampleSize);
      EXPECT_TRUE(pixels.empty() || bytesMatch(pixels, expected));
      EXPECT_EQ(replaced.opens(), 0);  // the job opened the file before the replacement was armed
    }
  }
}

// A tall region in the middle, so that the two-thread entries split it.
Bytes regionOf(DecInfo* job, RegionEntry entry) {
  constexpr uint32_t kX = 200, kY = 100, kRegionWidth = 600, kRegionHeight = 1200;
  Bytes pixels(outputSize(NALVO_COLOR_RGBA8888, kRegionWidth, kRegionHeight), 0x5A);
  const int decoded = entry(job, pixels.data(), kWidth, kHeight, NALVO_PACK_PAIR(kX, kY),
                            NALVO_PACK_PAIR(kRegionWidth, kRegionHeight), 1);
  return decoded ? pixels : Bytes{};
}

// The region map is made while the replacement is armed, and a save then renames another picture
// over the path between two decodes.
TEST(ReplacedSource, EveryRegionOfAJobReadsTheFileThatItOpened) {
  const RegionEntry entries[] = {NALVODRUV_DecodeRegion, NALVODRUV_PDecodeRegion,
                                 NALVODRUV_P2DecodeRegion};
  for (const char* switches : {"", "-restart 2", "-progressive"}) {
    const Bytes jpeg = makeJpeg(kWidth, kHeight, switches);
    for (const RegionEntry& entry : entries) {
      const Source inMemory(jpeg, SourceKind::Memory, NALVO_COLOR_RGBA8888,
                            NALVO_OPTION_KEEP_STATE);
      ASSERT_EQ(NALVODRUV_ScanHuffmanInfo(inMemory.job()), 1);
      const Bytes expected = regionOf(inMemory.job(), entry);
      ASSERT_FALSE(expected.empty());
      for (const Replacement& replacement : replacementsFor(switches)) {
        SCOPED_TRACE(testing::Message() << "\"" << switches << "\", entry " << (&entry - entries)
                                        << ", replaced by " << replacement.label);
        const Source source(jpeg, SourceKind::Path, NALVO_COLOR_RGBA8888, NALVO_OPTION_KEEP_STATE);
        const ReplacedAfterFirstOpen replaced(pathOf(source), replacement.jpeg);
        EXPECT_EQ(NALVODRUV_ScanHuffmanInfo(source.job()), 1);
        for (int decode = 0; decode < 2; ++decode) {
          if (decode == 1) replaceByRename(pathOf(source), replacement.jpeg);
          const Bytes pixels = regionOf(source.job(), entry);
          EXPECT_TRUE(pixels.empty() || bytesMatch(pixels, expected)) << "decode " << decode;
        }
        EXPECT_EQ(replaced.opens(), 0);
      }
    }
  }
}

}  // namespace
}  // namespace nalvo::test
