// The 12 MP picture into other color types, turned, and at a size between two scales.
#include <libyuv.h>
#include <turbojpeg.h>

#include <memory>

#include "support/compare.h"
#include "support/jpeg_fixtures.h"

namespace nalvo::bench {
namespace {

// Times our decoder when it also converts, turns or resizes the picture in the same call. The
// reference does this in steps: TurboJPEG decodes the whole picture into one buffer and libyuv
// transforms it into a second, except for I420, which TurboJPEG writes itself. add() gives each
// contest a Workspace with the decoder and both buffers, so nothing is allocated for them while
// the clock runs.
constexpr int kWidth = kPhotoWidth;
constexpr int kHeight = kPhotoHeight;
constexpr int kFlags = TJFLAG_ACCURATEDCT | TJFLAG_FASTUPSAMPLE;

struct Workspace {
  std::unique_ptr<void, DeleteWith<tjDestroy>> reference{tjInitDecompress()};
  test::Bytes whole = test::Bytes(size_t{kWidth} * kHeight * 4);
  // A copy of `whole`, so it must be declared after it. Its 4 bytes per full-size pixel are enough
  // for each output here, the largest being the turned pictures.
  test::Bytes out = whole;

  bool decodeWhole() {
    // What libyuv calls ARGB lies in memory as B, G, R, A, hence BGRA here.
    return tjDecompress2(reference.get(), photoJpeg().data(), photoJpeg().size(), whole.data(),
                         kWidth, 0, kHeight, TJPF_BGRA, kFlags) == 0;
  }
};

void add(const std::string& name, const std::string& referenceName,
         const test::JpegRequest& request, bool (*reference)(Workspace&)) {
  // Captures by value, because `request` is a temporary of the caller and the contest is prepared
  // long after that is gone. `reference` is a plain function pointer, so its lambdas can't capture
  // and get their state through the Workspace.
  compare("jpeg_output/" + name, referenceName, 1, [=] {
    const auto space = std::make_shared<Workspace>();
    const auto source = std::make_shared<test::Source>(photoJpeg(), test::SourceKind::Memory,
                                                       request.colorType, request.options);
    return Contest{[=] {
                     return NALVODRUV_DecodeJPEG(source->job(), space->out.data(), request.width,
                                                 request.height) == 1;
                   },
                   [=] { return reference(*space); }};
  });
}

}  // namespace

void registerComparisons() {
  add("i420", "TurboJPEG to YUV", {kWidth, kHeight, NALVO_COLOR_I420}, [](Workspace& space) {
    // The 1 asks for planes without row padding. The planes keep the file's own subsampling, so
    // they come out as I420 because the picture is 4:2:0.
    return tjDecompressToYUV2(space.reference.get(), photoJpeg().data(), photoJpeg().size(),
                              space.out.data(), kWidth, 1, kHeight, kFlags) == 0;
  });
  add("rgb565", "TurboJPEG + libyuv", {kWidth, kHeight, NALVO_COLOR_RGB565}, [](Workspace& space) {
    return space.decodeWhole() &&
           libyuv::ARGBToRGB565(space.whole.data(), kWidth * 4, space.out.data(), kWidth * 2,
                                kWidth, kHeight) == 0;
  });
  add("turned_90", "TurboJPEG + libyuv",
      {kHeight, kWidth, NALVO_COLOR_BGRA8888, NALVO_OPTION_ROTATE_90}, [](Workspace& space) {
        // The quarter turn makes the output 3024 wide, so its stride is kHeight * 4, while libyuv
        // still takes the size of the unturned source.
        return space.decodeWhole() &&
               libyuv::ARGBRotate(space.whole.data(), kWidth * 4, space.out.data(), kHeight * 4,
                                  kWidth, kHeight, libyuv::kRotate90) == 0;
      });
  add("turned_180", "TurboJPEG + libyuv",
      {kWidth, kHeight, NALVO_COLOR_BGRA8888, NALVO_OPTION_ROTATE_180}, [](Workspace& space) {
        return space.decodeWhole() &&
               libyuv::ARGBRotate(space.whole.data(), kWidth * 4, space.out.data(), kWidth * 4,
                                  kWidth, kHeight, libyuv::kRotate180) == 0;
      });
  // 4032 / 2560 = 3024 / 1920 = 1.575, so the size lies between the full and the half scale and
  // keeps the proportions.
  add("resampled_to_2560", "TurboJPEG + libyuv", {2560, 1920, NALVO_COLOR_BGRA8888},
      [](Workspace& space) {
        return space.decodeWhole() &&
               libyuv::ARGBScale(space.whole.data(), kWidth * 4, kWidth, kHeight, space.out.data(),
                                 2560 * 4, 2560, 1920, libyuv::kFilterBilinear) == 0;
      });
}

}  // namespace nalvo::bench
