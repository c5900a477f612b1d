// Ending a region decoder while other threads decode tiles of it, and calls that come too late.
#include <gmock/gmock.h>

#include <atomic>
#include <latch>
#include <thread>

#include "bindings/api/region_handle.h"
#include "bindings/api/samples.h"
#include "formats/png/reader.h"
#include "nalvo/dng/functions.h"
#include "nalvo/region.h"
#include "support/dng_builder.h"
#include "support/handle_race.h"
#include "support/log_capture.h"
#include "support/written_pages.h"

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

// One tile of the whole picture, and an end that comes while it is being decoded.
class LargeTileEnd : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(DecodedByRegion, LargeTileEnd,
                         testing::Values(NALVO_IMAGE_JPEG, NALVO_IMAGE_PNG));

// Whether the decoder's end has stopped its decodes, as they see it.
bool regionsStopped(const RegionDecoderHandle& decoder) {
  return api::roadOf(decoder) == api::RegionRoad::Jpeg
             ? loadRelaxed(api::jobOf(decoder)->ending) != 0
             : api::pngIndexOf(decoder)->reader->regionsStopped.load();
}

struct TileRound {
  int decoded = -1, recycled = -1;
  bool sawStop = false;    // whether the watcher saw the stop before the decode returned
  size_t rowsAtStop = 0;   // then at most this many rows had been written when the stop landed
  size_t rowsWritten = 0;  // at most this many in all
};

// The end comes once the decode has begun to write rows. A watcher that holds the decoder, so that
// the end cannot free it meanwhile, sees the stop land and how far the decode had got by then; it
// gives up when the decode returns first. A stop counts as seen only where the decode had still
// not returned when the watcher saw it.
TileRound endUnderTheTile(const Bytes& file, uint32_t side) {
  InstanceInfo info{};
  RegionDecoderHandle* decoder = open(file, info);
  EXPECT_TRUE(decoder);
  if (!decoder) return {};
  const size_t rowSize = size_t{side} * 4;
  const WrittenPages pixels(side, rowSize);
  TileRound round;
  std::latch watching(1);
  std::atomic<bool> returned{false};
  {
    std::jthread watcher([&] {
      const api::RegionDecoderUse held = api::liveRegionDecoders().use(decoder);
      watching.count_down();
      while (!returned.load()) {
        if (regionsStopped(*held.get())) {
          round.sawStop = !returned.load();
          round.rowsAtStop = pixels.rowsReached();
          return;
        }
        std::this_thread::yield();
      }
    });
    std::jthread ender([&] {
      watching.wait();
      while (pixels.rowsReached() == 0 && !returned.load()) std::this_thread::yield();
      round.recycled = recycle(decoder);
    });
    DecodeRequest request{};
    request.sampleSize = 1;
    request.colorType = NALVO_COLOR_RGBA8888;
    const uint64_t span = NALVO_PACK_PAIR(0, side);
    round.decoded = decodeRegion2(decoder, pixels.data(), side, side, span, span, &request);
    returned.store(true);
  }
  round.rowsWritten = pixels.rowsReached();
  return round;
}

// The decode looks at the stop before each row, or each row of blocks, so one that the stop
// reached with more rows than that to go fails, having written few more. A round whose stop the
// watcher did not see, or that landed near the end of the tile, proves nothing, since the decode
// may have made its last look.
TEST_P(LargeTileEnd, StopsItWithinAFewRows) {
  constexpr uint32_t kLargeSide = 3000;
  constexpr size_t kFewRows = 64;  // more than a decode writes between two looks at its stop
  constexpr int kMostRounds = 20;
  const Bytes file = sampleFile(GetParam(), kLargeSide, kLargeSide);
  int judged = 0;
  for (int round = 0; round < kMostRounds && judged == 0; ++round) {
    const TileRound tile = endUnderTheTile(file, kLargeSide);
    EXPECT_EQ(tile.recycled, 1);
    if (!tile.sawStop || tile.rowsAtStop + kFewRows >= kLargeSide) continue;
    ++judged;
    EXPECT_EQ(tile.decoded, 0) << "stopped at row " << tile.rowsAtStop;
    EXPECT_LE(tile.rowsWritten, tile.rowsAtStop + kFewRows) << "the end waited for the tile";
  }
  EXPECT_GT(judged, 0) << "no end landed before the tile's last rows";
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
