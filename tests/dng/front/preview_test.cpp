// Previews: stored JPEGs, and small renders of the main image.
#include "dng/front/decoded.h"
#include "support/jpeg_fixtures.h"

namespace nalvo::dng {
namespace {

using namespace test;

// The three families must agree; this returns what they give.
Decoded decodePreview(const Bytes& file, uint32_t width, uint32_t height) {
  // One buffer for each family, all filled with the same byte, so that a call that writes nothing,
  // or writes only in part, can be told from one that fills its buffer.
  std::vector<Bytes> pixels(3, Bytes(width * height * 4, kUntouched));
  const int32_t result =
      decodeDNGPreviewImageBuffer(file.data(), file.size(), pixels[0].data(), width, height);
  EXPECT_EQ(decodeDNGPreviewImageBuffer2(file.data(), file.size(), pixels[1].data(), width, height),
            result);
  EXPECT_EQ(
      decodeDNGPreviewImageBuffer_FileName(TempFile(file).c_str(), pixels[2].data(), width, height),
      result);
  // Holds after a failure too: the families must then leave their buffers in the same state.
  EXPECT_THAT(pixels, testing::Each(pixels[0]));
  return {result, width, height, pixels[0]};
}

using ResultAndSize = std::tuple<int32_t, uint32_t, uint32_t>;

ResultAndSize previewSize(const Bytes& file) {
  // The sizes start at 9 so that a query that fails without setting them is noticed; the expected
  // answer is then 0 by 0.
  std::vector<ResultAndSize> answers(3, {0, 9, 9});
  // The source is a pointer with a size or a path, passed on in front of the two outputs. A
  // temporary file made in the call exists until ask returns.
  const auto ask = [&](size_t index, auto query, auto... source) {
    auto& [result, width, height] = answers[index];
    result = query(source..., &width, &height);
  };
  ask(0, parseDNGPreviewImageBuffer, file.data(), file.size());
  ask(1, parseDNGPreviewImageBuffer2, file.data(), file.size());
  ask(2, parseDNGPreviewImageBuffer_FileName, TempFile(file).c_str());
  EXPECT_THAT(answers, testing::Each(answers[0]));
  return answers[0];
}

// The JPEG lies in a sub-directory of the main image, behind an uncompressed 8 by 6 preview in the
// first directory, and its size is still the one reported.
TEST(Preview, AJpegIsPreferredAndCutOrPadded) {
  for (const uint32_t planes : {3, 1}) {
    const Bytes jpeg = makeJpeg(24, 18, planes == 1 ? "-grayscale" : "");
    const Decoded expected{1, 24, 18, decodeJpeg(jpeg, {.width = 24, .height = 18}).value()};
    DngDirectory dng = bayerDng(48, 36);
    dng.subIfds = {previewDirectory(24, 18, planes)};
    // Replaces the fixture's own data with a JPEG whose decoded pixels are known.
    dng.subIfds[0].image->chunks = {jpeg};
    const Bytes file = writeDng(behind(previewDirectory(8, 6, 3, Compression::None), dng));

    EXPECT_EQ(previewSize(file), ResultAndSize(1, 24, 18));
    EXPECT_TRUE(bytesMatch(decodePreview(file, 24, 18).pixels, expected.pixels));
    // A size other than the preview's does not scale it: at 30 by 11 the lower 7 rows are cut off
    // and 6 columns are added on the right.
    EXPECT_TRUE(bytesMatch(decodePreview(file, 30, 11).pixels, window(expected, {0, 0, 11, 30})));
  }
}

TEST(Preview, AnUncompressedOneOnlyGivesTheSizeOfARender) {
  const Bytes file =
      writeDng(behind(previewDirectory(32, 24, 3, Compression::None), bayerDng(128, 96)));
  EXPECT_EQ(previewSize(file), ResultAndSize(1, 32, 24));

  const Decoded whole = decodeWhole(file);
  // What a render at a quarter of the size should look like: the mean of 4 by 4 pixels of the full
  // decode, channel by channel. Byte 133 is channel 1 of pixel 33, which is row 1, column 1, so
  // its block starts at 4, 4.
  Bytes reduced(32 * 24 * 4);
  for (size_t i = 0; i < reduced.size(); ++i) {
    const auto top = static_cast<int32_t>(i / 4 / 32 * 4);
    const auto left = static_cast<int32_t>(i / 4 % 32 * 4);
    const Bytes block = window(whole, {top, left, top + 4, left + 4});
    uint32_t sum = 0;
    // Starts at the channel and steps over whole pixels, which adds up 16 samples.
    for (size_t j = i % 4; j < block.size(); j += 4) sum += block[j];
    reduced[i] = sum / 16;
  }
  // Only close, since a reduced render need not average finished pixels. At full size nothing is
  // reduced, and the bytes have to be equal.
  EXPECT_LT(meanDifference(decodePreview(file, 32, 24).pixels, reduced), 4.0);
  EXPECT_TRUE(bytesMatch(decodePreview(file, 128, 96).pixels, whole.pixels));
}

TEST(Preview, WithoutOneTheBufferIsLeftAlone) {
  const DngDirectory dng = bayerDng(16, 12);
  EXPECT_EQ(previewSize(writeDng(dng)), ResultAndSize(NALVO_DNG_FAILED, 0, 0));
  // No preview at all, one with two samples per pixel, and one with 16 bits per sample: the last
  // two are present but not usable, and count as none.
  for (const DngDirectory& ifd0 :
       {dng, behind(previewDirectory(8, 8).set(Tag::SamplesPerPixel, shorts({2})), dng),
        behind(previewDirectory(8, 8).set(Tag::BitsPerSample, shorts({16, 16, 16})), dng)}) {
    const Decoded preview = decodePreview(writeDng(ifd0), 8, 8);
    EXPECT_EQ(preview.result, NALVO_DNG_FAILED);
    EXPECT_TRUE(isFilledWith(preview.pixels, kUntouched));
  }
  uint32_t side = 9;
  // The same variable serves as width and height, and it must be set to 0 even if the file cannot
  // be opened.
  EXPECT_EQ(parseDNGPreviewImageBuffer_FileName("/no/such/file", &side, &side),
            NALVO_DNG_ERROR_UNKNOWN);
  EXPECT_EQ(side, 0U);
}

// The vignette of a reduced render is centred on the reduced image, in each list that can hold one.
TEST(Preview, AReducedRenderKeepsItsVignetteCentred) {
  constexpr uint32_t kWidth = 32;
  constexpr uint32_t kHeight = 24;
  // The gain is 1 + 0.8 r², with r counted from the middle of the image: 1 there and 1.8 in the
  // corners.
  const StoredOpcode vignette{3, OpcodeParameters().f64({0.8, 0, 0, 0, 0, 0.5, 0.5})};
  for (const Tag list : {Tag::OpcodeList2, Tag::OpcodeList3}) {
    DngDirectory dng = bayerDng(4 * kWidth, 4 * kHeight).set(list, opcodeList({vignette}));
    // A flat image, so that any difference in brightness comes from the vignette.
    std::fill(dng.image->samples.begin(), dng.image->samples.end(), 6000);
    const Bytes file =
        writeDng(behind(previewDirectory(kWidth, kHeight, 3, Compression::None), dng));
    const Decoded preview = decodePreview(file, kWidth, kHeight);
    ASSERT_EQ(preview.result, NALVO_DNG_OK);

    const auto at = [&](uint32_t row, uint32_t col) {
      return preview.pixels[(row * kWidth + col) * 4 + 1];
    };
    // Shows that the opcode was applied at all; without it the flat image would pass the symmetry
    // checks below.
    EXPECT_GT(at(0, 0), at(kHeight / 2, kWidth / 2) + 10);
    for (uint32_t row = 0; row < kHeight; ++row) {
      for (uint32_t col = 0; col < kWidth; ++col) {
        // A centre left in full-size pixels would be at column 64 of an image 32 wide, and the two
        // halves would differ by far more than 2.
        EXPECT_NEAR(at(row, col), at(row, kWidth - 1 - col), 2) << row << ", " << col;
        EXPECT_NEAR(at(row, col), at(kHeight - 1 - row, col), 2) << row << ", " << col;
      }
    }
  }
}

}  // namespace
}  // namespace nalvo::dng
