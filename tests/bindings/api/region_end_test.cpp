// Ending a region decoder while other threads decode tiles of it, and calls that come too late.
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bindings/api/samples.h"
#include "nalvo/dng/functions.h"
#include "nalvo/region.h"
#include "support/dng_builder.h"
#include "support/handle_race.h"
#include "support/log_capture.h"

namespace nalvo::test {
namespace {

constexpr uint32_t kSide = 1024;
constexpr uint32_t kTile = 256;

Bytes largeFile(int type) {
  return type == NALVO_IMAGE_DNG ? writeDng(bayerDng(kSide, kSide))
                                 : sampleFile(type, kSide, kSide);
}

RegionDecoderHandle* open(const Bytes& file, InstanceInfo& info) {
  return newInstanceByteArray(file.data(), static_cast<int32_t>(file.size()), &info);
}

// A tile of the top row, one to each thread and tile.
int decodeTile(RegionDecoderHandle* decoder, int thread, int tile, Bytes& pixels) {
  DecodeRequest request{};
  request.sampleSize = 1;
  request.colorType = NALVO_COLOR_RGBA8888;
  const int64_t left = (thread * 7 + tile) % (kSide / kTile) * kTile;
  return decodeRegion2(decoder, pixels.data(), kTile, kTile, NALVO_PACK_PAIR(left, left + kTile),
                       NALVO_PACK_PAIR(0, kTile), &request);
}

class RegionEnd : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(EveryKind, RegionEnd,
                         testing::Values(NALVO_IMAGE_JPEG, NALVO_IMAGE_PNG, NALVO_IMAGE_BMP,
                                         NALVO_IMAGE_DNG));

TEST_P(RegionEnd, WaitsForTheDecodesAndRefusesLaterOnes) {
  const Bytes file = largeFile(GetParam());
  InstanceInfo info{};
  RegionDecoderHandle* decoder = open(file, info);
  ASSERT_TRUE(decoder);
  std::vector<Bytes> pixels(3, Bytes(kTile * kTile * 4));
  const HandleRace race = endWhileDecoding(
      [&](int thread, int tile) { return decodeTile(decoder, thread, tile, pixels[thread]) == 1; },
      [&] { return recycle(decoder); });

  EXPECT_EQ(race.startedDecoders, 3);
  EXPECT_EQ(race.stoppedDecoders, 3);
  EXPECT_EQ(race.lateDecodes, 0);
  // Only one of the two ends frees it, and a DNG handle's answers 0 as well.
  EXPECT_THAT(race.endResults, testing::UnorderedElementsAre(GetParam() != NALVO_IMAGE_DNG, 0));
}

// A DNG handle that is destroyed under the gallery's decodes: a decode that the destroy stopped
// fails, and none passes the cleared pixels off as a picture.
TEST(RegionEnd, DestroyingTheDngUnderADecodeFailsIt) {
  constexpr int kRounds = 6;
  const Bytes file = largeFile(NALVO_IMAGE_DNG);
  std::atomic<int> clearedTiles{0};
  for (int round = 0; round < kRounds; ++round) {
    InstanceInfo info{};
    RegionDecoderHandle* decoder = open(file, info);
    ASSERT_TRUE(decoder);
    std::vector<Bytes> pixels(3, Bytes(kTile * kTile * 4));
    const HandleRace race = endWhileDecoding(
        [&](int thread, int tile) {
          const bool decoded = decodeTile(decoder, thread, tile, pixels[thread]) == 1;
          if (decoded && pixels[thread] == Bytes(pixels[thread].size(), 0)) ++clearedTiles;
          return decoded;
        },
        [&] { return DngRdDestroy(info.handle, static_cast<DngRdSource*>(info.secondHandle)); });
    EXPECT_EQ(race.stoppedDecoders, 3);
    EXPECT_EQ(race.lateDecodes, 0);
    EXPECT_EQ(recycle(decoder), 0);
  }
  EXPECT_EQ(clearedTiles, 0);
}

// One tile of the whole picture, and an end that comes while it is being decoded: the end stops it
// within a few rows, and the tile fails.
class LargeTileEnd : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(DecodedByRegion, LargeTileEnd,
                         testing::Values(NALVO_IMAGE_JPEG, NALVO_IMAGE_PNG));

TEST_P(LargeTileEnd, StopsItWithinAFewRows) {
  constexpr uint32_t kLargeSide = 3000;
  const Bytes file = sampleFile(GetParam(), kLargeSide, kLargeSide);
  InstanceInfo info{};
  RegionDecoderHandle* decoder = open(file, info);
  ASSERT_TRUE(decoder);
  Bytes pixels(size_t{kLargeSide} * kLargeSide * 4, 0);  // an alpha of 0 is a pixel not written
  int decoded = -1, recycled = -1;
  {
    std::jthread ender([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      recycled = recycle(decoder);
    });
    DecodeRequest request{};
    request.sampleSize = 1;
    request.colorType = NALVO_COLOR_RGBA8888;
    const uint64_t span = NALVO_PACK_PAIR(0, kLargeSide);
    decoded = decodeRegion2(decoder, pixels.data(), kLargeSide, kLargeSide, span, span, &request);
  }
  EXPECT_EQ(decoded, 0);
  EXPECT_EQ(recycled, 1);
  EXPECT_EQ(pixels.back(), 0) << "the end waited for the whole tile";
}

// Each call gives what it gives for a null handle, for a handle that has ended and for a value that
// was never one.
TEST_P(RegionEnd, CallsOnAHandleThatIsNotLiveFail) {
  const Bytes file = largeFile(GetParam());
  InstanceInfo info{};
  RegionDecoderHandle* ended = open(file, info);
  ASSERT_TRUE(ended);
  RegionDecoderHandle copy = *ended;
  recycle(ended);

  Bytes junk(4096, 0);
  RegionDecoderHandle forged{};
  forged.kind = copy.kind;
  forged.handle = junk.data();
  forged.secondHandle = junk.data();
  forged.wholeImage = junk.data();
  LogCapture log;
  for (RegionDecoderHandle* decoder : {ended, &copy, &forged}) {
    Bytes pixels(kTile * kTile * 4);
    DecodeRequest request{};
    request.sampleSize = 1;
    request.colorType = NALVO_COLOR_RGBA8888;
    const uint64_t span = NALVO_PACK_PAIR(0, kTile);
    EXPECT_EQ(decodeRegion(decoder, span, span, &request), nullptr);
    EXPECT_EQ(decodeRegion2(decoder, pixels.data(), kTile, kTile, span, span, &request), 0);
    EXPECT_THAT((std::array{getWidth(decoder), getHeight(decoder), getCropOriginX(decoder),
                            getCropOriginY(decoder), getCropSizeWidth(decoder),
                            getCropSizeHeight(decoder)}),
                testing::Each(0U));
    EXPECT_EQ(getExifMake(decoder), nullptr);
    EXPECT_EQ(decodeRegionCancel(decoder), 0);
    EXPECT_EQ(recycle(decoder), 0);
    EXPECT_EQ(pixels, Bytes(pixels.size(), 0));
  }
}

}  // namespace
}  // namespace nalvo::test
