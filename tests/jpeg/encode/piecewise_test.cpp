// The strip, row and column interfaces against an ordinary encode of the same picture.
#include <gtest/gtest.h>

#include "jpeg/encode/drivers/column_encoder.h"
#include "jpeg/encode/drivers/strip_encoder.h"
#include "jpeg/encode/pipeline/compress.h"
#include "jpeg/encode/pipeline/setup.h"
#include "jpeg/encode/state/tracked_memory.h"
#include "support/allocation_failure.h"
#include "support/encode_fixtures.h"

namespace nalvo::test {
namespace {

using namespace encode;

// Eight MCUs across, so that the header first announces a restart interval of four.
constexpr int32_t kWidth = 123, kHeight = 150, kColumns = 8, kRows = 10;

// Keeps one encoder, store_, filled with the quantised blocks of the picture, and feeds them or
// raw strips to a second encoder that writes to the destination under test. The results are held
// against encodeJpeg of the same picture.
class PiecewiseEncoder : public testing::TestWithParam<DestKind> {
 protected:
  PiecewiseEncoder() {
    // A progressive encoder keeps the quantised blocks of the whole picture.
    RawInfo progressive = picture_;
    progressive.progressive = 1;
    const EncDest nowhere = EncDest::toMemory(nullptr, 0);
    store_.reset(__ruv_jpeg_enc_initiaize(&progressive, &nowhere, &option_));
    // Fills the block rows that mcuAt reads. No scan is written from this encoder.
    processAllRows(*store_);
  }

  // Lists the blocks of one 4:2:0 MCU: four luma blocks row by row, then Cb and Cr. For column 3
  // and row 2, i = 3 picks luma row 5, column 7. The pointers lead into store_, which must outlive
  // their use. The last MCU row needs luma row 19, although 150 lines reach only into row 18, so
  // the store must hold padding blocks too.
  McuBlockList mcuAt(int32_t column, int32_t row) const {
    const auto& [y, cb, cr] = store_->frame.componentSlots;
    McuBlockList mcu{};
    for (int i = 0; i < 4; ++i) mcu[i] = y.blocks.rows[2 * row + i / 2][2 * column + i % 2].data();
    mcu[4] = cb.blocks.rows[row][column].data();
    mcu[5] = cr.blocks.rows[row][column].data();
    return mcu;
  }

  bool feedColumns(JEInfo* encoder) const {
    bool ok = __ruv_jpeg_enc_col_encoder_init(encoder);
    uint32_t next = 0;
    for (int32_t column = 0; column < kColumns; ++column) {
      McuBlockList mcus[kRows];
      for (int32_t row = 0; row < kRows; ++row) mcus[row] = mcuAt(column, row);
      // After a failure no further column is fed, and the finish below is skipped as well.
      ok = ok && __ruv_jpeg_enc_col_entroy_encoder(encoder, mcus, &next);
    }
    // The position counts whole MCUs, so it ends at 128 and not at the width of 123.
    return ok && next == 16 * kColumns && __ruv_jpeg_enc_col_encoder_finish(encoder);
  }

  // The stream that `feed(encoder)` produces through the destination under test.
  template <typename Feed>
  Bytes encodeBy(Feed feed, const EncSourceDescription* source = nullptr) {
    Bytes bytes;
    const TempFile file;
    EncDest dest = EncDest::toStream(appendToBytes, &bytes);
    if (GetParam() == DestKind::File) dest = EncDest::toFile(std::fopen(file.c_str(), "wb"));
    if (GetParam() == DestKind::Memory) dest = EncDest::toMemory(nullptr, 0);
    RawInfo request = picture_;
    // The pieces bring all the image data, so the description has no pixels. Its progressive flag
    // must have no effect, as the strip and row tests expect the bytes of the ordinary encode.
    request.pixels = nullptr;
    request.progressive = 1;
    JEInfo* encoder = ruv_jpeg_enc_mcu_init(&request, &dest, &option_, source);
    feed(encoder);
    OutputBlock block(0);
    // The file is closed after the finish and before it is read back, so buffered bytes are not
    // missed.
    EXPECT_TRUE(ruv_jpeg_enc_mcu_finish(encoder, &block.data, &block.size) && dest.closeFile());
    EXPECT_EQ(block.data != nullptr, GetParam() == DestKind::Memory);
    if (GetParam() != DestKind::Stream) bytes = block.data ? block.bytes() : file.read();
    // The size is reported for all three destinations, even where no block is handed out.
    EXPECT_EQ(block.size, std::ssize(bytes));
    return bytes;
  }

  RawPicture picture_{NALVO_COLOR_I420, kWidth, kHeight};
  // Must agree with the quality that encodeJpeg uses when none is given, or the streams differ.
  const EncOption option_ = EncOption::withQuality(90);
  OwnedEncoder store_;
};

TEST_P(PiecewiseEncoder, StripsGiveTheOrdinaryStream) {
  const auto stripAt = [&](int32_t row) {
    Bytes strip;
    const uint8_t* plane = picture_.pixels;
    for (const int shift : {0, 1, 1}) {
      const int width = (kWidth + shift) >> shift, rows = 16 >> shift, height = kHeight >> shift;
      // In the last strip 150 - 144 = 6 luma lines and 75 - 72 = 3 chroma lines are left. The rest
      // is filled with zeros to keep the strip at its full size, and those zeros must not show in
      // the stream.
      const int inside = std::min(rows, height - row * rows);
      strip.insert(strip.end(), plane + row * rows * width, plane + (row * rows + inside) * width);
      strip.resize(strip.size() + (rows - inside) * width);
      plane += width * height;
    }
    return strip;
  };
  EXPECT_EQ(encodeJpeg(picture_), encodeBy([&](JEInfo* encoder) {
              uint32_t next = 0;
              while (next < kHeight) {
                // The assertion leaves the lambda on failure; otherwise a position that stands
                // still would loop for ever.
                ASSERT_TRUE(ruv_jpeg_enc_muc_process(encoder, stripAt(next / 16).data(), &next));
              }
              // A strip too many is refused and must not disturb the stream, which is finished and
              // compared afterwards.
              EXPECT_FALSE(ruv_jpeg_enc_muc_process(encoder, stripAt(0).data(), &next));
            }));
}

TEST_P(PiecewiseEncoder, RowsOfMcusGiveTheOrdinaryStream) {
  EXPECT_EQ(encodeJpeg(picture_), encodeBy([&](JEInfo* encoder) {
              for (uint32_t next = 0; next < kHeight;) {
                McuBlockList mcus[kColumns];
                for (int32_t column = 0; column < kColumns; ++column) {
                  mcus[column] = mcuAt(column, next / 16);
                }
                ASSERT_TRUE(__ruv_jpeg_enc_entroy_encoder(encoder, mcus, &next));
              }
            }));
}

TEST_P(PiecewiseEncoder, ColumnsGiveTheSamePicture) {
  const EncSourceDescription source = {50'000};
  const auto feed = [&](JEInfo* encoder) { EXPECT_TRUE(feedColumns(encoder)); };
  // Only the decoded pictures are compared here, not the bytes. The next check asks that a source
  // description changes nothing in the column stream.
  EXPECT_EQ(decodeStrictly(encodeBy(feed)), decodeStrictly(encodeJpeg(picture_)));
  EXPECT_EQ(encodeBy(feed, &source), encodeBy(feed));
}

INSTANTIATE_TEST_SUITE_P(Destinations, PiecewiseEncoder,
                         testing::Values(DestKind::Memory, DestKind::File, DestKind::Stream));

using ColumnEncoder = PiecewiseEncoder;

// This runs without a parameter, so it must not call encodeBy, which uses GetParam.
TEST_F(ColumnEncoder, AnyAllocationMayFail) {
  const EncDest dest = EncDest::toMemory(nullptr, 0);
  failEachAllocation(
      [&] {
        JEInfo* encoder = ruv_jpeg_enc_mcu_init(&picture_, &dest, &option_, nullptr);
        // The result is dropped, so the finish call has to report a failure from any earlier step.
        feedColumns(encoder);
        OutputBlock block(0);
        return ruv_jpeg_enc_mcu_finish(encoder, &block.data, &block.size);
      },
      [](int result, bool failed) { EXPECT_EQ(result, !failed); });
}

}  // namespace
}  // namespace nalvo::test
