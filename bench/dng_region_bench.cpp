// A screen tile from an open DNG instance against the decode of the whole 12 MP picture.
#include <memory>

#include "nalvo/dng.h"
#include "support/compare.h"
#include "support/dng_builder.h"

namespace nalvo::bench {
namespace {

// Compares cutting a 512 by 512 tile out of an already open instance with decoding the whole file
// anew. The instance is opened while the contest is prepared, so its cost stays out of the tile's
// time. Both sides share one photo and one pixel buffer, which works because they take turns.
constexpr uint32_t kTileSide = 512;

struct OpenPhoto {
  OpenPhoto() { DngNewInstanceBuffer(file.data(), static_cast<int32_t>(file.size()), &instance); }
  ~OpenPhoto() { DngRdDestroy(instance.handle, source()); }

  DngRdSource* source() const { return static_cast<DngRdSource*>(instance.secondHandle); }

  bool decodeTile() {
    constexpr uint64_t kStart = 1001;
    // The low half holds the start and the high half the end, 1001 + 512 = 1513, and one span
    // serves both axes. The start is odd, so the tile doesn't begin on a 2 by 2 Bayer cell.
    constexpr uint64_t kSpan = (kStart + kTileSide) << 32 | kStart;
    return DngDecodeRegion2Buf(kSpan, kSpan, &request, instance.handle, source(), pixels.data()) ==
           NALVO_DNG_OK;
  }

  bool decodeWhole() {
    return NDngDecodeBuffer2Buf(file.data(), file.size(), pixels.data(), pixels.size(),
                                NALVO_COLOR_RGBA8888, &request) == NALVO_DNG_OK;
  }

  const test::Bytes file = test::writeDng(test::bayerDng(kPhotoWidth, kPhotoHeight));
  test::Bytes pixels = test::Bytes(size_t{kPhotoWidth} * kPhotoHeight * 4);
  InstanceInfo instance{};
  DecodeRequest request{};
};

}  // namespace

void registerComparisons() {
  compare("dng/region_512", "whole decode", 10.0, [] {
    const auto photo = std::make_shared<OpenPhoto>();
    return Contest{[photo] { return photo->decodeTile(); },
                   [photo] { return photo->decodeWhole(); }};
  });
}

}  // namespace nalvo::bench
