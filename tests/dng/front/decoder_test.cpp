// The decoder's operations that no exported function reaches.
#include "dng/front/decoder.h"

#include "dng/front/decoded.h"

namespace nalvo::dng {
namespace {

using namespace test;

TEST(Decoder, DecodesWithoutARequest) {
  const Bytes file = writeDng(bayerDng(20, 16));
  Bytes pixels(20 * 16 * 4);
  NalvoDngDecoder decoder;
  const TempFile path(file);
  decoder.setFileName(path.c_str());
  // 40 x 8 is a different shape with the same 320 pixels as 20 x 16, and the picture still comes
  // out in its own rows of 20. What counts is the room: 20 x 17 below asks for 340 pixels and is
  // refused.
  ASSERT_TRUE(decoder.decode(pixels.data(), 40, 8));
  EXPECT_TRUE(bytesMatch(pixels, decodeWhole(file).pixels));
  EXPECT_FALSE(NalvoDngDecoder(path.c_str()).decode(pixels.data(), 20, 17));

  NalvoDngDecoder cancelled(path.c_str());
  // The cancel comes before the decode starts and must still stop it.
  cancelled.cancel();
  EXPECT_FALSE(cancelled.decode());
}

// A cancel that stops the noise reduction leaves the picture unfiltered; without the filter, a
// cancel takes the picture back.
TEST(Decoder, ACancelDuringNoiseReductionLeavesThePictureUnfiltered) {
  const Bytes file = writeDng(bayerDng(40, 30));
  decInfo request = sizeOf(file);
  const Bytes unfiltered = decodeWith(file, request).pixels;
  const Bytes zeros(unfiltered.size());
  for (const int32_t passes : {0, 1}) {
    request.count_nr = passes;
    for (const bool cancels : {false, true}) {
      SCOPED_TRACE(testing::Message() << passes << " passes, cancels " << cancels);
      NalvoDngDecoder decoder(file.data(), file.size());
      // The order sets the moment of the cancel: the image data has been decoded by now, and what
      // is left to interrupt is the work of deliver.
      ASSERT_TRUE(decoder.decode(request));
      if (cancels) decoder.cancel();
      Bytes pixels(unfiltered.size());
      EXPECT_EQ(decoder.deliver(pixels.data(), request), !cancels);
      // With no passes the picture is there unless cancelled. With one pass it equals the
      // unfiltered picture just when the cancel kept the filter from finishing. The call reports
      // failure for a cancel either way.
      EXPECT_EQ(pixels == unfiltered, passes == 0 ? !cancels : cancels);
      EXPECT_EQ(pixels == zeros, passes == 0 && cancels);
    }
  }
}

TEST(Decoder, ReadsAPreviewAsItIsStored) {
  const Bytes file =
      writeDng(behind(previewDirectory(8, 6, 3, Compression::None), bayerDng(20, 16)));
  NalvoDngDecoder decoder(file.data(), file.size());
  ImageSize size;
  // The preview of 8 x 6 comes first in the file, yet the size has to be that of the raw image.
  ASSERT_TRUE(decoder.parseSize(size));
  EXPECT_EQ(size, (ImageSize{20, 16}));
  const auto preview = decoder.readPreviewImage();
  ASSERT_TRUE(preview);
  // Compares 8 x 6 x 3 = 144 bytes in one run from the first pixel, so the rows must lie without
  // gaps.
  EXPECT_TRUE(bytesMatch({preview->at<uint8_t>(0, 0), 8 * 6 * 3}, makeScene(8, 6, 3)));
}

TEST(Decoder, AFinalizedHandleStillLendsItsRawImage) {
  const Bytes file = writeDng(bayerDng(20, 16));
  const Instance instance(file);
  // The handle is the decoder itself. The instance still destroys it at the end of the test, so
  // finalizing here must leave it fit both for a decode and for that.
  static_cast<NalvoDngDecoder*>(instance.info.handle)->finalizeRegionHandle();
  EXPECT_TRUE(bytesMatch(instance.decode({0, 0, 16, 20}).pixels, decodeWhole(file).pixels));
}

TEST(Decoder, AStaggeredMosaicDoublesItsCrop) {
  DngDirectory dng = bayerDng(20, 16);
  dng.set(Tag::CfaLayout, shorts({2})).set(Tag::DefaultCropOrigin, shorts({1, 3}));
  const Bytes file = writeDng(dng.set(Tag::DefaultCropSize, shorts({18, 10})));
  NalvoDngDecoder decoder(file.data(), file.size());
  ASSERT_TRUE(decoder.decode());
  // A staggered layout doubles the vertical numbers alone: the origin (1, 3) becomes (1, 6), and
  // 18 x 10 becomes 18 x 20.
  EXPECT_EQ(roundedCrop(decoder.defaultCropOrigin, decoder.defaultCropSize), (Crop{1, 6, 18, 20}));
  // The vertical scale of 1/2 makes up for the doubled rows, so the picture keeps its proportions.
  EXPECT_EQ(decoder.defaultScale.v, (NalvoDngUrational{1, 2}));
}

}  // namespace
}  // namespace nalvo::dng
