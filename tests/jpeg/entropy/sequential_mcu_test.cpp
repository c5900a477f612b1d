// All the sequential MCU decoders must read the very same bits, whatever they keep of them.
#include "jpeg/entropy/sequential_mcu.h"

#include <gtest/gtest.h>

#include <optional>

#include "jpeg/entropy/stream_state.h"
#include "support/jpeg_stages.h"

namespace nalvo::jpeg {
namespace {

// What a decoder keeps that stops after the first AC term at or beyond `last`.
Block pruned(const Block& whole, uint32_t last) {
  Block kept{whole[0]};
  for (uint32_t position = 1; last > 0 && position < kBlockArea; ++position) {
    const int16_t value = kept[kNaturalOrder[position]] = whole[kNaturalOrder[position]];
    if (value != 0 && position >= last) break;
  }
  return kept;
}

// Only the corner that the transform reads must agree, and a run of sixteen zeros can cost (3, 3).
bool cornersAgree(const Block& actual, const Block& expected, uint32_t side) {
  for (uint32_t i = 0; i < kBlockArea; ++i) {
    const bool mayBeLost = i == 3 * kBlockSide + 3 && side == 4 && actual[i] == 0;
    const bool inCorner = i / kBlockSide < side && i % kBlockSide < side;
    if (inCorner && actual[i] != expected[i] && !mayBeLost) return false;
  }
  return true;
}

TEST(SequentialMcu, EveryFormEndsEveryMcuInTheSameState) {
  const struct {
    DecodeMcuFunc decoder;
    SourceKind kind;
    uint32_t last, side;
    uint32_t options = NALVO_OPTION_BANDS;
  } forms[] = {
      {DRUVJ_DecodeMcu_1to1_dual, SourceKind::Trickle, 63, 8},
      {DRUVJ_DecodeMcu_2to1, SourceKind::Path, 18, 4},
      {DRUVJ_DecodeMcu_4to1, SourceKind::Stream, 4, 2},
      {DRUVJ_DecodeMcu_8to1, SourceKind::File, 0, 1},
      {DRUVJ_DecodeMcu_8to1_dual, SourceKind::Memory, 0, 1},
      {DRUVJ_DecodeMcu_skip_dual, SourceKind::Memory, 0, 0},
      {DRUVJ_SkipMcuDual, SourceKind::Memory, 0, 0},
      {DRUVJ_SkipMcu, SourceKind::Memory, 0, 0, 0},  // without a skip table
  };
  for (const Bytes& file : {test::makeNoiseJpeg(160, 120, "-quality 100 -sample 1x1"),
                            test::makeJpeg(333, 251, "-quality 90 -restart 7B"),
                            test::makeJpeg(333, 251, "-quality 20 -baseline -optimize"),
                            test::makeNoiseJpeg(200, 200, "-quality 60 -optimize -grayscale")}) {
    for (const auto& [decoder, kind, last, side, options] : forms) {
      OpenDecoder full(file);
      OpenDecoder other(file, kind, options);
      for (uint32_t mcu = 0; mcu < full.mcuCount(); ++mcu) {
        ASSERT_EQ(full.decode(DRUVJ_DecodeMcu, mcu), 1);
        ASSERT_EQ(other.decode(decoder, mcu), 1);
        ASSERT_EQ(captureStream(*other), captureStream(*full)) << "MCU " << mcu;
        for (uint32_t i = 0; i < full->scan.blocksInMcu; ++i) {
          ASSERT_TRUE(cornersAgree(other.blocks[i], pruned(full.blocks[i], last), side));
        }
      }
      EXPECT_FALSE(other->entropy.coding.outOfData);
    }
  }
}

TEST(SequentialMcu, ASavedStateResumesInAnotherDecoder) {
  const Bytes file = test::makeNoiseJpeg(96, 96, "-quality 100 -restart 5B");
  OpenDecoder walking(file, SourceKind::Trickle);
  for (uint32_t mcu = 0; mcu < walking.mcuCount(); ++mcu) {
    OpenDecoder resumed(file, mcu % 2 == 0 ? SourceKind::Memory : SourceKind::Path);
    ASSERT_TRUE(restoreStream(*resumed, captureStream(*walking)));
    ASSERT_EQ(walking.decode(DRUVJ_DecodeMcu, mcu), 1);
    ASSERT_EQ(resumed.decode(DRUVJ_DecodeMcu, mcu), 1);
    ASSERT_EQ(resumed.blocks, walking.blocks) << "MCU " << mcu;
  }
  const OpenDecoder jpeg(file);
  EXPECT_FALSE(restoreStream(*jpeg, {static_cast<uint32_t>(file.size() + 1), 0, 0, {}}));
  EXPECT_FALSE(restoreStream(*jpeg, {0, 0, 33, {}}));
  // Past the end of any other source, the seek or the first read fails.
  for (const SourceKind kind : {SourceKind::Path, SourceKind::File, SourceKind::Stream}) {
    OpenDecoder beyond(file, kind);
    const bool restored =
        restoreStream(*beyond, {static_cast<uint32_t>(file.size() + 100), 0, 0, {}});
    EXPECT_TRUE(!restored || beyond.decode(DRUVJ_DecodeMcu) == 0) << static_cast<int>(kind);
  }
}

// The countdown to the next marker is unsigned, so intervals above 32,767 MCUs keep their markers.
TEST(SequentialMcu, ALongRestartIntervalSurvivesASavedState) {
  const Bytes file = test::makeJpeg(2048, 1040, "-grayscale -quality 10 -restart 32800B");
  OpenDecoder walking(file);
  std::optional<StreamState> saved;
  for (uint32_t mcu = 0; mcu < walking.mcuCount(); ++mcu) {
    if (mcu == 10) saved = captureStream(*walking);
    ASSERT_EQ(walking.decode(DRUVJ_DecodeMcu, mcu), 1) << mcu;
  }
  EXPECT_FALSE(walking->entropy.coding.outOfData);
  EXPECT_EQ(walking->entropy.coding.nextRestart, 1U);

  OpenDecoder resumed(file, SourceKind::Path);
  ASSERT_TRUE(restoreStream(*resumed, *saved));
  EXPECT_EQ(resumed->entropy.coding.restartCountdown, 32'790U);
  for (uint32_t mcu = 10; mcu < resumed.mcuCount(); ++mcu) {
    ASSERT_EQ(resumed.decode(DRUVJ_DecodeMcu, mcu), 1) << mcu;
  }
  EXPECT_EQ(captureStream(*resumed), captureStream(*walking));
}

std::string repeated(const std::string& text, int count) {
  std::string all;
  while (count-- > 0) all += text;
  return all;
}

TEST(SequentialMcu, OddBlocksEndWhereTheyShould) {
  // 0 is sixteen zeros, 10 a coefficient, 110 the end, 1110 fifteen zeros and a coefficient, and
  // 1111 followed by twelve zeros a coefficient after one zero.
  HuffmanCodeList ac{{0, 1, 1, 1, 1}, {0xF0, 0x01, 0x00, 0xF1, 0x11}};
  ac.bits[16] = 1;
  const struct {
    const char* what;
    std::string bits;
    int lastCoefficient;
  } cases[] = {
      {"full to the last position", repeated("101", 63), 1},
      {"ended just before it", repeated("101", 62) + "110", 0},
      {"a run past the end", "000 101 1110 0", -1},
      {"zeros past the end", "0000", 0},
      {"zeros past the end, late", repeated("101", 62) + "0", 0},
      {"a long code last", repeated("101", 61) + "1111 000000000000 1", 1},
      {"an impossible code", "11111111111111111", 0},
  };
  for (const auto& [what, bits, lastCoefficient] : cases) {
    // The second block starts with zero bits, which a skip could take for more of the first.
    const Bytes file = HandMadeJpeg{.blockCount = 2, .ac = ac}.with(
        packBits("00" + bits + "00 0000 100 101" + bits) + kEndOfImage);
    for (const DecodeMcuFunc decoder : {DRUVJ_DecodeMcu, DRUVJ_DecodeMcu_2to1, DRUVJ_SkipMcu}) {
      OpenDecoder jpeg(file);
      for (int block = 0; block < 3; ++block) ASSERT_EQ(jpeg.decode(decoder), 1) << what;
      EXPECT_EQ(jpeg->entropy.coding.dc[0], 5) << what;
      EXPECT_FALSE(jpeg->entropy.coding.outOfData) << what;
      EXPECT_TRUE(decoder != DRUVJ_DecodeMcu || jpeg.blocks[0][63] == lastCoefficient) << what;
    }
  }
}

// The form that follows chunk records stands in for the plain one, so it refuses the same terms.
TEST(SequentialMcu, TheEighthScaleFormsCheckTheDcTerm) {
  const Bytes file = HandMadeJpeg{.blockCount = 2}.with(
      packBits("111111110 11111111111 1010  010 1 1010") + kEndOfImage);
  for (const DecodeMcuFunc decoder : {DRUVJ_DecodeMcu_8to1, DRUVJ_DecodeMcu_8to1_dual}) {
    OpenDecoder checked(file);
    EXPECT_EQ(checked.decode(decoder), 1);
    EXPECT_EQ(checked.blocks[0][0], 2047);
    EXPECT_EQ(checked.decode(decoder), 0);
  }
}

TEST(SequentialMcu, AnEarlyMarkerIsNoFailureButTheEndOfTheSourceIs) {
  const HandMadeJpeg picture{.blockCount = 4};
  const Bytes block = packBits("100 101 00 1 00 1 00 1 00 1 1010");
  const auto thirdBlock = [&](const Bytes& tail, int result) {
    OpenDecoder jpeg(picture.with(block + tail), SourceKind::Stream);
    jpeg.decode(DRUVJ_DecodeMcu);
    jpeg.decode(DRUVJ_DecodeMcu);
    EXPECT_EQ(jpeg.decode(DRUVJ_DecodeMcu), result);
    return jpeg.blocks[0];
  };
  EXPECT_EQ(thirdBlock(kEndOfImage, 1), Block{});
  EXPECT_EQ(thirdBlock(kEndOfImage + Bytes(200), 1)[1], -1);  // zero bits are decoded on
  thirdBlock({}, 0);
}

}  // namespace
}  // namespace nalvo::jpeg
