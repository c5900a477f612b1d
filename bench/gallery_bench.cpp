// What the gallery's decode function costs on top of the decoder beneath it.
#include <memory>

#include "core/dec_info.h"
#include "nalvo/gallery.h"
#include "nalvo/jpeg_decode.h"
#include "support/compare.h"

namespace nalvo::bench {

// Decodes one JPEG through the gallery's function and directly, into the same buffer, to show the
// cost of the extra layer. The gallery's path counts as our side and the direct one as the
// reference, so a floor of 0.97 allows about 103 ms where the direct decode takes 100 ms. The
// direct path makes a new DecInfo on each run, so that setup is timed too.
void registerComparisons() {
  compare("gallery/NxDecodeImage 12 MP JPEG", "NALVODRUV_DecodeJPEG", 0.97, [] {
    const test::Bytes& jpeg = photoJpeg();
    const auto pixels = std::make_shared<test::Bytes>(size_t{kPhotoWidth} * kPhotoHeight * 4);
    const auto throughGallery = [&jpeg, pixels] {
      DecodeRequest request{};
      return NxDecodeImage(jpeg.data(), pixels->data(), jpeg.size(), NALVO_COLOR_RGBA8888, &request,
                           0) == 1;
    };
    const auto directly = [&jpeg, pixels] {
      const DecInfoPtr job(NALVODRUV_CreateDecInfo(NALVO_IO_MEMORY, jpeg.data(), jpeg.size(),
                                                   NALVO_COLOR_RGBA8888, 0));
      return NALVODRUV_DecodeJPEG(job.get(), pixels->data(), kPhotoWidth, kPhotoHeight) == 1;
    };
    return Contest{throughGallery, directly};
  });
}

}  // namespace nalvo::bench
