// JPEG decoding to RGBA on one core, against TurboJPEG with its accurate DCT and fast upsampling.
#include <turbojpeg.h>

#include <memory>
#include <string>

#include "core/dec_info.h"
#include "support/compare.h"
#include "support/jpeg_fixtures.h"

namespace nalvo::bench {
namespace {

using test::Bytes;

struct Photo {
  const char* name;
  Bytes (*make)();
  uint32_t width = kPhotoWidth;
  uint32_t height = kPhotoHeight;
};

// The benchmark picture, or its top left, compressed anew.
Bytes recompress(int quality, int subsampling, uint32_t width = kPhotoWidth,
                 uint32_t height = kPhotoHeight) {
  const std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
  Bytes jpeg(tjBufSize(static_cast<int>(width), static_cast<int>(height), subsampling));
  uint8_t* data = jpeg.data();
  unsigned long size = jpeg.size();
  tjCompress2(encoder.get(), photoRgba().data(), static_cast<int>(width), kPhotoWidth * 4,
              static_cast<int>(height), TJPF_RGBA, &data, &size, subsampling, quality,
              TJFLAG_NOREALLOC);
  jpeg.resize(size);
  return jpeg;
}

// Not a whole number of MCUs, which takes other transforms at the reduced scales.
constexpr uint32_t kOddWidth = 4008;
constexpr uint32_t kOddHeight = 3000;

constexpr Photo kPhotos[] = {
    {"q95 4:2:0", [] { return photoJpeg(); }},
    {"q75 4:2:0", [] { return recompress(75, TJSAMP_420); }},
    {"q95 4:4:4", [] { return recompress(95, TJSAMP_444); }},
    {"q75 4:4:4", [] { return recompress(75, TJSAMP_444); }},
    {"q90 4:2:0 odd size", [] { return recompress(90, TJSAMP_420, kOddWidth, kOddHeight); },
     kOddWidth, kOddHeight},
};

struct Decode {
  const char* name;
  const char* transcoding;  // jpegtran's switches
  uint32_t reduction;
  double floor;
};

constexpr Decode kDecodes[] = {
    {"baseline 1/1", nullptr, 1, 1.0},           {"restarts 1/1", "-restart 1", 1, 1.0},
    {"progressive 1/1", "-progressive", 1, 0.9}, {"baseline 1/2", nullptr, 2, 1.0},
    {"baseline 1/4", nullptr, 4, 1.2},           {"baseline 1/8", nullptr, 8, 1.4},
};

Contest prepare(const Photo& photo, const Decode& decode) {
  const auto jpeg = std::make_shared<Bytes>(photo.make());
  if (decode.transcoding) *jpeg = test::transcodeJpeg(*jpeg, decode.transcoding);
  const uint32_t width = photo.width / decode.reduction;
  const uint32_t height = photo.height / decode.reduction;
  const auto pixels = std::make_shared<Bytes>(size_t{width} * height * 4, 1);

  const auto ours = [=] {
    const DecInfoPtr job(NALVODRUV_CreateDecInfo(NALVO_IO_MEMORY, jpeg->data(), jpeg->size(),
                                                 NALVO_COLOR_RGBA8888, 0));
    return NALVODRUV_DecodeJPEG(job.get(), pixels->data(), width, height) == 1;
  };
  const auto reference = [=] {
    const std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
    return tjDecompress2(decoder.get(), jpeg->data(), jpeg->size(), pixels->data(),
                         static_cast<int>(width), 0, static_cast<int>(height), TJPF_RGBA,
                         TJFLAG_ACCURATEDCT | TJFLAG_FASTUPSAMPLE) == 0;
  };
  return {ours, reference};
}

}  // namespace

void registerComparisons() {
  for (const Photo& photo : kPhotos) {
    for (const Decode& decode : kDecodes) {
      compare(std::string("jpeg decode ") + photo.name + " " + decode.name, "TurboJPEG",
              decode.floor, [&] { return prepare(photo, decode); });
    }
  }
  for (const Decode& decode : kDecodes) {
    if (decode.reduction != 1) continue;
    measureMemory(std::string("jpeg decode memory, ") + decode.name, 4,
                  [&] { return prepare(kPhotos[0], decode).ours; });
  }
}

}  // namespace nalvo::bench
