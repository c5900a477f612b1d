// The crop encoder, fed by the decoder and by hand.
#include <gtest/gtest.h>

#include "support/encode_fixtures.h"
#include "support/jpeg_fixtures.h"

namespace nalvo::test {
namespace {

// Checks that a crop encoder hooked into a decode writes the cropped region without loss, and that
// it reports input it cannot code. An encoder is created for a block or a file, fed by the decoder
// or by hand with a header and then one call per MCU, and destroyed, which gives the final
// verdict. The region starts at 80, 32 and measures 64 by 48, all multiples of 16, so it falls on
// MCU borders for each sampling used here.
constexpr uint32_t kWidth = 208, kHeight = 112;
constexpr DecRegion kRegion = {1, 80, 32, 64, 48};

// The decoder still needs room for the region's pixels at four bytes each, but the tests look at
// what reaches the crop encoder instead.
int decodeInto(CropEncoder* crop, ByteSpan jpeg) {
  const Source source(jpeg);
  source.job()->region = kRegion;
  source.job()->jpeg.cropEncoder = crop;
  Bytes unused(4 * kRegion.width * kRegion.height);
  return NALVODRUV_DecodeJPEG(source.job(), unused.data(), kWidth, kHeight);
}

TEST(CropEncoder, LosesNothing) {
  std::string tables;
  // The 192 values run from 2 to 2 + 191 / 7 = 29, so the three tables differ and a component
  // coded with the wrong one would show.
  for (int i = 0; i < 3 * 64; ++i) tables += std::to_string(2 + i / 7) + " ";
  const TempFile threeTables(Bytes(tables.begin(), tables.end()));
  const std::pair<std::string, int32_t> sources[] = {
      {"-sample 2x2", NALVO_COLOR_I420},
      {"-sample 2x1 -restart 3B", NALVO_COLOR_YUV_H2V1},
      {"-sample 1x2 -optimize", NALVO_COLOR_YUV_H1V2},
      {"-sample 1x1 -qslots 1", NALVO_COLOR_YUV444},
      {"-qslots 0,1,2 -qtables " + threeTables.path(), NALVO_COLOR_I420}};
  for (const auto& source : sources) {
    SCOPED_TRACE(source.first);
    const Bytes jpeg = makeJpeg(kWidth, kHeight, source.first);
    const Bytes cropped = intoBlock([&](uint8_t** block, int64_t* size) {
      CropEncoder* crop = njpeg_crop_encoder_init(*block, size, 64, 48, source.second, 1);
      EXPECT_TRUE(decodeInto(crop, jpeg));
      return njpeg_crop_encoder_destroy(crop, block, size);
    });
    // The streams may differ in their bytes, so the decoded pixels are compared with those of a
    // lossless crop by the transcoder.
    EXPECT_EQ(decodeStrictly(cropped), decodeStrictly(transcodeJpeg(jpeg, "-crop 64x48+80+32")));
    EXPECT_EQ(cropped, intoFile([&](const char* path) {
                CropEncoder* crop =
                    njpeg_crop_encoder_init(path, nullptr, 64, 48, source.second, 0);
                decodeInto(crop, jpeg);
                return njpeg_crop_encoder_destroy(crop, nullptr, nullptr);
              }));
  }
}

TEST(CropEncoder, FailsWhereTheStreamWouldBeCorrupt) {
  struct Attempt {
    bool succeeds;
    // These defaults are the largest values that baseline coding can hold: a DC difference of 11
    // bits, here 2047 - 0, and an AC value of 10 bits.
    int16_t dc = 2047, ac = -1023;
    uint16_t quantizer = 255;
    uint32_t chromaTable = 3;
    int mcus = 2;
  };
  // 2048 and 1024 need one bit more, and INT16_MIN has no positive counterpart in 16 bits. A
  // quantizer of 256 does not fit a byte, table 1 is null and table 4 lies past the array. A
  // picture of 16 by 8 without subsampling takes exactly two MCUs.
  const Attempt attempts[] = {{.succeeds = true},
                              {.succeeds = false, .dc = 2048},
                              {.succeeds = false, .ac = 1024},
                              {.succeeds = false, .ac = INT16_MIN},
                              {.succeeds = false, .quantizer = 256},
                              {.succeeds = false, .chromaTable = 1},
                              {.succeeds = false, .chromaTable = 4},
                              {.succeeds = false, .mcus = 1},
                              {.succeeds = false, .mcus = 3}};
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(&attempt - attempts);
    const std::vector<uint16_t> table(64, attempt.quantizer);
    const uint16_t* const tables[] = {table.data(), nullptr, nullptr, table.data()};
    const uint32_t numbers[] = {0, attempt.chromaTable, attempt.chromaTable};
    int16_t terms[64] = {attempt.dc};
    terms[63] = attempt.ac;
    const int16_t* const blocks[] = {terms, terms, terms};

    OutputBlock block;
    CropEncoder* crop =
        njpeg_crop_encoder_init(block.data, &block.size, 16, 8, NALVO_COLOR_YUV444, 1);
    njpeg_crop_encoder_make_header(crop, tables, numbers);
    for (int mcu = 1; mcu < attempt.mcus; ++mcu) njpeg_crop_encoder_enc(crop, blocks);
    // A header that failed must also fail here, since its own result is not looked at. With one
    // MCU this call succeeds, and destroying the unfinished picture is what fails.
    EXPECT_EQ(njpeg_crop_encoder_enc(crop, blocks), attempt.succeeds || attempt.mcus == 1);
    EXPECT_EQ(njpeg_crop_encoder_destroy(crop, &block.data, &block.size), attempt.succeeds);
    if (attempt.succeeds) decodeStrictly(block.bytes());
  }
}

}  // namespace
}  // namespace nalvo::test
