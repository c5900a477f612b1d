// Destroying a region handle while other threads decode regions of it, and calls that come too
// late.
#include <gmock/gmock.h>

#include "dng/front/decoded.h"
#include "dng/front/instance.h"
#include "dng/front/operations.h"
#include "nalvo/dng/entry_points.h"
#include "support/handle_race.h"

namespace nalvo::dng {
namespace {

using namespace test;

constexpr uint32_t kSide = 512;
constexpr uint32_t kTile = 128;

// The side has 512 / 128 = 4 tiles. Thread 1 with tile 2 gives (5 + 2) % 4 = 3 and so the span
// from 384 to 512. One span serves for rows as well as columns.
uint64_t spanOf(int thread, int tile) {
  const uint32_t start = (thread * 5 + tile) % (kSide / kTile) * kTile;
  return Instance::pack(start, start + kTile);
}

TEST(InstanceEnd, WaitsForTheDecodesAndRefusesLaterOnes) {
  const Bytes file = writeDng(bayerDng(kSide, kSide));
  // Opened by hand and not through Instance, whose destructor would end the handle once more.
  InstanceInfo info{};
  ASSERT_EQ(DngNewInstanceBuffer(file.data(), static_cast<int32_t>(file.size()), &info),
            NALVO_DNG_OK);
  auto* source = static_cast<DngRdSource*>(info.secondHandle);
  // One buffer per thread, so the decoders share nothing but the handle and its source.
  std::vector<Bytes> pixels(3, Bytes(kTile * kTile * 4));
  // The first function is a decoder's step, which counts as failed as soon as the decode or the
  // width query no longer answers. The second ends the handle while those steps are running.
  const HandleRace race = endWhileDecoding(
      [&](int thread, int tile) {
        DecodeRequest request{};
        return DngDecodeRegion2Buf(spanOf(thread, tile), spanOf(tile, thread), &request,
                                   info.handle, source, pixels[thread].data()) == NALVO_DNG_OK &&
               getDngWidth(source) == kSide;
      },
      [&] { return DngRdDestroy(info.handle, source); });
  // Checked first, since a race in which no decode got going would prove nothing. After it, the
  // three decoders must have come to a stop, and none may have succeeded once the handle was gone.
  EXPECT_EQ(race.startedDecoders, 3);
  EXPECT_EQ(race.stoppedDecoders, 3);
  EXPECT_EQ(race.lateDecodes, 0);
  EXPECT_THAT(race.endResults, testing::Each(0));
}

// The handle of the entry points, whose source is the caller's.
TEST(InstanceEnd, FinalizingWaitsForTheDecodes) {
  const Bytes file = writeDng(bayerDng(kSide, kSide));
  decInfo opened{};
  ASSERT_EQ(::parseDNGImageBuffer_for_RD(file.data(), file.size(), &opened), NALVO_DNG_OK);
  std::vector<Bytes> pixels(3, Bytes(kTile * kTile * 4));
  const HandleRace race = endWhileDecoding(
      [&](int thread, int tile) {
        // Each step has its own record and takes over the handle alone. The decode writes its
        // region back into the record, so a shared one would be changed by several threads at
        // once.
        decInfo info{};
        info.handle = opened.handle;
        info.width = info.height = kTile;
        // The same span is used for both directions, so the decodes walk along tiles on the
        // diagonal.
        info.rd_l = info.rd_t = static_cast<int32_t>(spanOf(thread, tile));
        info.rd_r = info.rd_b = info.rd_l + static_cast<int32_t>(kTile);
        return decodeDNGImageBuffer_for_RD(file.data(), file.size(), pixels[thread].data(),
                                           &info) == NALVO_DNG_OK;
      },
      [&] { return finalizeHandle(&opened); });
  EXPECT_EQ(race.startedDecoders, 3);
  EXPECT_EQ(race.stoppedDecoders, 3);
  EXPECT_EQ(race.lateDecodes, 0);
}

// Whoever ends a handle stops its decodes first and frees it later: a decode that comes between
// the two fails at once rather than decoding a whole region.
TEST(InstanceEnd, TheStopOfAnEndLasts) {
  const Bytes file = writeDng(bayerDng(kSide, kSide));
  decInfo opened{};
  ASSERT_EQ(::parseDNGImageBuffer_for_RD(file.data(), file.size(), &opened), NALVO_DNG_OK);
  // Does the first half of an end and leaves out the second, which holds the handle in the state
  // between the two.
  stopRegionDecodes(opened.handle);
  decInfo info{};
  info.handle = opened.handle;
  info.width = info.height = kTile;
  info.rd_r = info.rd_b = static_cast<int32_t>(kTile);
  Bytes pixels(kTile * kTile * 4, 0);
  // A handle that was merely cancelled would answer NALVO_DNG_OK with cleared pixels. The failure
  // shows that the stop of an end is told apart from a cancel.
  EXPECT_EQ(decodeDNGImageBuffer_for_RD(file.data(), file.size(), pixels.data(), &info),
            NALVO_DNG_FAILED);
  EXPECT_TRUE(isFilledWith(pixels, 0));
  // The stop has freed nothing yet, so the end still has to be carried out.
  EXPECT_EQ(finalizeHandle(&opened), 0);
}

// Each call gives its failure value for a handle that has been destroyed and for records that
// were never handed out.
TEST(InstanceEnd, CallsOnAHandleThatIsNotLiveFail) {
  const Bytes file = writeDng(bayerDng(64, 48));
  InstanceInfo info{};
  ASSERT_EQ(DngNewInstanceBuffer(file.data(), static_cast<int32_t>(file.size()), &info),
            NALVO_DNG_OK);
  auto* destroyed = static_cast<DngRdSource*>(info.secondHandle);
  // Has to be taken while the source is live, as its memory is not to be read after the destroy.
  // The copy has the same content at another address, so a check that goes by content would
  // wrongly accept it.
  DngRdSource copy = *destroyed;
  DngRdDestroy(info.handle, destroyed);

  // Plain zeroed memory that was never a handle.
  Bytes junk(4096, 0);
  // Pairs both dead handles with both dead sources, so no call can lean on the other argument
  // being sound.
  for (void* handle : {info.handle, static_cast<void*>(junk.data())}) {
    for (DngRdSource* source : {destroyed, &copy}) {
      const uint64_t span = Instance::pack(0, 16);
      DecodeRequest request{};
      Bytes pixels(16 * 16 * 4, 0);
      EXPECT_EQ(DngDecodeRegion(span, span, &request, handle, source), nullptr);
      EXPECT_EQ(DngDecodeRegion2Buf(span, span, &request, handle, source, pixels.data()),
                NALVO_DNG_FAILED);
      EXPECT_THAT((std::array{getDngWidth(source), getDngHeight(source), NDngGetCropOriginX(source),
                              NDngGetCropOriginY(source), NDngGetCropSizeWidth(source),
                              NDngGetCropSizeHeight(source)}),
                  testing::Each(0U));
      EXPECT_EQ(NDngGetExifMake(source), nullptr);
      // Cancelling reports success even here. Ending such a handle, below, gives the same 0 as
      // ending a live one, so a second destroy does no harm to the caller.
      EXPECT_EQ(CancleDngDecode(handle), NALVO_DNG_OK);
      EXPECT_FALSE(useHandle(handle));

      decInfo record{};
      record.handle = handle;
      record.width = record.height = 16;
      record.rd_r = record.rd_b = 16;
      // This record has a fitting region and buffer, which leaves the handle as the reason for the
      // failure.
      EXPECT_EQ(decodeDNGImageBuffer_for_RD(file.data(), file.size(), pixels.data(), &record),
                NALVO_DNG_FAILED);
      EXPECT_EQ(cancelDecoding_for_RD(&record), 0);
      EXPECT_EQ(finalizeHandle(&record), 0);
      EXPECT_EQ(DngRdDestroy(handle, source), 0);
      // The buffer began as zeros, so the refused decodes must not have left any pixels in it.
      EXPECT_TRUE(isFilledWith(pixels, 0));
    }
  }
}

}  // namespace
}  // namespace nalvo::dng
