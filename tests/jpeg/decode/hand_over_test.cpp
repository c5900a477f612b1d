// Two decoders that hand their state to each other.
#include "jpeg/decode/hand_over.h"

#include <gtest/gtest.h>

#include <thread>

#include "jpeg/decode/child_job.h"
#include "jpeg/decode/decoder.h"
#include "support/jpeg_fixtures.h"
#include "support/pictures.h"

namespace nalvo::jpeg {
namespace {

using namespace test;

constexpr Size kSize = {96, 320};

TEST(HandOver, SparesTheLowerDecoderTheRowsThatTheUpperOnePassed) {
  const Bytes jpeg = makeJpeg(kSize.width, kSize.height);
  const Source source(jpeg);
  Bytes pixels(outputSize(NALVO_COLOR_RGBA8888, kSize.width, kSize.height));
  const uint32_t closed = 0;
  // Both calls write into the same pixels, so the halves add up to one picture: rows 0 to 159,
  // then rows 160 to 319.
  const auto decodeHalf = [&](uint32_t top, uint32_t mode) {
    const DecInfoPtr child =
        makeChild(*source.job(), {1, 0, top, kSize.width, kSize.height / 2}, 1);
    child->parallel.placeBand = 1;
    child->parallel.handOverMode = mode;
    child->parallel.handOverLink = &closed;
    return NALVODRUV_DecodeJPEG(child.get(), pixels.data(), kSize.width, kSize.height);
  };

  EXPECT_EQ(decodeHalf(0, kHandsOver), 1);
  // The damage must come after the upper half is decoded: the lower half then comes out right only
  // if it does not depend on these bytes. With three components the SOS segment takes 14 bytes,
  // marker included, so the entropy-coded data is hit from its start.
  std::fill_n(static_cast<uint8_t*>(source.io()->source) + findMarker(jpeg, Marker::Sos) + 14, 300,
              0x11);
  EXPECT_EQ(decodeHalf(kSize.height / 2, kTakesOver), 1);
  EXPECT_TRUE(bytesMatch(pixels, decodeJpeg(jpeg, {kSize.width, kSize.height}).value()));
}

TEST(HandOver, TwoThreadsShareTheRowsOfOneImage) {
  const Bytes jpeg = makeJpeg(kSize.width, kSize.height, "-restart 5B");
  for (const uint32_t scaled : {0, 1}) {
    const Source source(jpeg);
    const Size size = {kSize.width >> scaled, kSize.height >> scaled};
    Bytes pixels(outputSize(NALVO_COLOR_RGBA8888, size.width, size.height));
    // One zeroed entry per output row, shared by both threads and made anew for each scale: 320
    // entries, then 160.
    std::vector<int32_t> claims(size.height);
    const auto work = [&] {
      const Decoder decoder = openDecoder(makeChild(*source.job(), {}, 0), size);
      decoder->output.aimAt(pixels.data());
      DualDecodeArg arg = {&*decoder, source.job(), claims.data(), scaled};
      dualdecode_jpeg(&arg);
    };
    std::thread other(work);
    work();
    // The other thread works through references to these locals, so it must end before the pixels
    // are compared.
    other.join();
    EXPECT_TRUE(bytesMatch(pixels, decodeJpeg(jpeg, {size.width, size.height}).value()));
  }
}

}  // namespace
}  // namespace nalvo::jpeg
