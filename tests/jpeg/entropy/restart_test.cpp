// Finding the way back after restart markers were lost, repeated or damaged.
#include "jpeg/entropy/restart.h"

#include <gtest/gtest.h>

#include "jpeg/entropy/sequential_mcu.h"
#include "jpeg/entropy/stream_state.h"
#include "support/jpeg_stages.h"

namespace nalvo::jpeg {
namespace {

// A block whose only term is a DC difference of 4 to 7.
Bytes blockOf(int dc) {
  return packBits(std::string("100 1") + "01"[dc >> 1 & 1] + "01"[dc & 1] + "1010");
}

Bytes marker(uint8_t code) { return {0xFF, code}; }

TEST(Restart, AnUnexpectedMarkerCostsAsLittleAsItCan) {
  const struct {
    const char* what;
    Bytes between;  // the first and the second block, where marker 0 belongs
    uint8_t second;
    std::array<int, 3> dc;
  } cases[] = {
      {"in order", marker(0xD0), 0xD1, {4, 5, 6}},
      {"after a long fill", Bytes(20'000, 0xFF) + marker(0xD0), 0xD1, {4, 5, 6}},
      {"after junk", Bytes{1, 0xFF, 0, 2} + marker(0x05) + marker(0xD0), 0xD1, {4, 5, 6}},
      {"after a repeated interval", marker(0xD7) + blockOf(7) + marker(0xD0), 0xD1, {4, 5, 6}},
      {"with a damaged number", marker(0xD4), 0xD1, {4, 5, 6}},
      // An empty interval starts with zero bits, which leave the predictor at 0.
      {"after a lost interval", marker(0xD1), 0xD2, {4, 0, 5}},
      {"a segment in its place", marker(0xC4), 0xD1, {4, 0, 0}},
  };
  for (const auto& [what, between, second, dc] : cases) {
    const Bytes file = HandMadeJpeg{.blockCount = 3, .restartInterval = 1}.with(
        blockOf(4) + between + blockOf(5) + marker(second) + blockOf(6) + kEndOfImage);
    for (const SourceKind kind : {SourceKind::Memory, SourceKind::Trickle}) {
      OpenDecoder jpeg(file, kind);
      for (uint32_t mcu = 0; mcu < dc.size(); ++mcu) {
        ASSERT_EQ(jpeg.decode(DRUVJ_DecodeMcu, mcu), 1) << what;
        EXPECT_EQ(jpeg.blocks[0][0], dc[mcu]) << what << ", MCU " << mcu;
      }
    }
  }
}

// A band that passes over the intervals above it by their markers must go on from the state that a
// decoder of every MCU has there, also when a marker stays pending and the decoder has run dry.
TEST(Restart, PassingOverIntervalsEndsInTheStateOfDecodingThem) {
  const struct {
    const char* what;
    Bytes between;  // where marker 0 belongs
    uint8_t second;
  } cases[] = {
      {"in order", marker(0xD0), 0xD1},
      {"after a lost interval", marker(0xD1), 0xD2},
      {"a segment in its place", marker(0xC4), 0xD1},
  };
  for (const auto& [what, between, second] : cases) {
    const Bytes file = HandMadeJpeg{.blockCount = 4, .restartInterval = 1}.with(
        blockOf(4) + between + blockOf(5) + marker(second) + blockOf(6) + marker(0xD2) +
        blockOf(7) + kEndOfImage);
    for (uint32_t first = 1; first < 4; ++first) {
      SCOPED_TRACE(testing::Message() << what << ", reading from MCU " << first);
      OpenDecoder decoding(file);
      OpenDecoder passing(file);
      passing->job->parallel.placeBand = 1;
      passing->entropy.firstMcuToRead = first;
      for (uint32_t mcu = 0; mcu < 4; ++mcu) {
        ASSERT_EQ(decoding.decode(DRUVJ_DecodeMcu, mcu), 1);
        ASSERT_EQ(passing.decode(mcu < first ? DRUVJ_SkipMcu : DRUVJ_DecodeMcu, mcu), 1);
        const CodingState& expected = decoding->entropy.coding;
        const CodingState& actual = passing->entropy.coding;
        EXPECT_EQ(actual.outOfData, expected.outOfData) << "MCU " << mcu;
        EXPECT_EQ(actual.pendingMarker, expected.pendingMarker) << "MCU " << mcu;
        if (mcu < first) continue;
        EXPECT_EQ(captureStream(*passing), captureStream(*decoding)) << "MCU " << mcu;
        EXPECT_EQ(passing.blocks, decoding.blocks) << "MCU " << mcu;
      }
    }
  }
}

TEST(Restart, FailsWhenNoMarkerFollows) {
  OpenDecoder jpeg(
      HandMadeJpeg{.blockCount = 2, .restartInterval = 1}.with(blockOf(4) + Bytes(9, 1)));
  EXPECT_EQ(jpeg.decode(DRUVJ_DecodeMcu, 0), 1);
  EXPECT_EQ(jpeg.decode(DRUVJ_DecodeMcu, 1), 0);
  EXPECT_EQ(DRUVJ_NextRestartMarker(jpeg.get()), 0);
}

}  // namespace
}  // namespace nalvo::jpeg
