// A 12 MP Bayer file to 8-bit pixels, against LibRaw's bilinear processing, and the memory it
// takes.
#include <libraw/libraw.h>

#include <memory>

#include "nalvo/dng.h"
#include "support/compare.h"
#include "support/dng_builder.h"

namespace nalvo::bench {
namespace {

struct RawPhoto {
  bool decode() {
    DecodeRequest request{};
    return NDngDecodeBuffer2Buf(file.data(), file.size(), pixels.data(), pixels.size(),
                                NALVO_COLOR_RGBA8888, &request) == NALVO_DNG_OK;
  }

  // The same work: as-shot white, a bilinear demosaic and 8-bit sRGB into the caller's memory.
  bool decodeWithLibRaw() {
    constexpr int kBilinear = 0;
    const auto raw = std::make_unique<LibRaw>();
    raw->imgdata.params.user_qual = kBilinear;
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.no_auto_bright = 1;
    return raw->open_buffer(file.data(), file.size()) == LIBRAW_SUCCESS &&
           raw->unpack() == LIBRAW_SUCCESS && raw->dcraw_process() == LIBRAW_SUCCESS &&
           raw->copy_mem_image(pixels.data(), kPhotoWidth * 3, 0) == LIBRAW_SUCCESS;
  }

  test::Bytes file = test::writeDng(test::bayerDng(kPhotoWidth, kPhotoHeight));
  test::Bytes pixels = test::Bytes(size_t{kPhotoWidth} * kPhotoHeight * 4);
};

}  // namespace

void registerComparisons() {
  compare("dng/bayer_to_rgba", "LibRaw", 2.0, [] {
    const auto photo = std::make_shared<RawPhoto>();
    return Contest{[photo] { return photo->decode(); },
                   [photo] { return photo->decodeWithLibRaw(); }};
  });
  measureMemory("dng/bayer_to_rgba_memory", 256, [] {
    const auto photo = std::make_shared<RawPhoto>();
    return [photo] { return photo->decode(); };
  });
}

}  // namespace nalvo::bench
