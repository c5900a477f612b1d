// Encoding the 12 MP picture from RGBA at quality 90, against TurboJPEG (4:2:0, accurate DCT).
#include <turbojpeg.h>

#include <cstring>
#include <memory>

#include "support/compare.h"
#include "support/encode_fixtures.h"

namespace nalvo::bench {
namespace {

// Times our JPEG encoders against TurboJPEG on the same RGBA picture, with one contest each for
// the plain, the parallel and the progressive case. ours() and reference() each set up their
// buffers once and return a job that can be run again and again. The entry point is passed as a
// function pointer, so the plain and parallel encoders go through the same code.
constexpr int32_t kQuality = 90;
constexpr int64_t kOutputBytes = 16 << 20;

using Entry = decltype(&NALVODRUV_EncodeJpegToBuffer);

// Both sides write into a block that is large enough and already touched.
std::function<bool()> ours(Entry entry, bool progressive) {
  const auto block = std::make_shared<test::OutputBlock>(kOutputBytes);
  std::memset(block->data, 1, kOutputBytes);
  RawInfo picture{};
  picture.width = kPhotoWidth;
  picture.height = kPhotoHeight;
  picture.colorType = NALVO_COLOR_RGBA8888;
  picture.pixels = const_cast<uint8_t*>(photoRgba().data());
  picture.progressive = progressive;
  // The job owns a copy of `picture`, and `mutable` lets it pass that copy's address as a pointer
  // to non-const.
  return [=]() mutable {
    // The encoder gets the address of `size` and may change it, so each run starts again from the
    // full capacity.
    block->size = kOutputBytes;
    return entry(&picture, &block->data, &block->size, kQuality) == 1;
  };
}

std::function<bool()> reference(bool progressive) {
  const std::shared_ptr<void> handle(tjInitCompress(), tjDestroy);
  const auto output =
      std::make_shared<test::Bytes>(tjBufSize(kPhotoWidth, kPhotoHeight, TJSAMP_420));
  const int flags = TJFLAG_ACCURATEDCT | TJFLAG_NOREALLOC | (progressive ? TJFLAG_PROGRESSIVE : 0);
  return [=] {
    uint8_t* data = output->data();
    unsigned long size = output->size();
    return tjCompress2(handle.get(), photoRgba().data(), kPhotoWidth, 0, kPhotoHeight, TJPF_RGBA,
                       &data, &size, TJSAMP_420, kQuality, flags) == 0;
  };
}

void compareEncode(const std::string& name, double floor, Entry entry, bool progressive = false) {
  compare(name, "TurboJPEG", floor, [=] {
    return Contest{ours(entry, progressive), reference(progressive)};
  });
}

}  // namespace

void registerComparisons() {
  measureMemory("jpeg_encode/memory", 4, [] { return ours(NALVODRUV_EncodeJpegToBuffer, false); });
  compareEncode("jpeg_encode/one_core", 0.85, NALVODRUV_EncodeJpegToBuffer);
  compareEncode("jpeg_encode/parallel", 3, NALVODRUV_PEncodeJpegToBuffer);
  // A ratio can't fall below a floor of 0, so this row reports the speed without holding us to
  // one.
  compareEncode("jpeg_encode/progressive", 0, NALVODRUV_EncodeJpegToBuffer, true);
}

}  // namespace nalvo::bench
