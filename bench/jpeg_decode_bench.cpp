// JPEG decoding to RGBA on one core, against TurboJPEG with its accurate DCT and fast upsampling,
// and the walk over the fill bytes that may stand before a marker.
#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/dec_info.h"
#include "nalvo/nalvo.h"
#include "support/compare.h"
#include "support/jpeg_fixtures.h"
#include "support/png_fixtures.h"

namespace nalvo::bench {
namespace {

using test::Bytes;

// Crosses a table of source pictures with a table of decodes (coding variant and reduction) and
// races our decoder against TurboJPEG on each pair. The sources are compressed and transcoded when
// a contest is prepared, so only decoding is timed. Corpus photographs go through the same
// prepare() as one batch. Two further contests put a long run of fill bytes into a small file, and
// the full-size decodes are also measured for memory.
struct Photo {
  const char* name;
  Bytes (*make)();
  uint32_t width = kPhotoWidth;
  uint32_t height = kPhotoHeight;
};

Bytes compress(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t stride, int quality,
               int subsampling) {
  const std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
  // The buffer has TurboJPEG's worst-case size, and TJFLAG_NOREALLOC keeps the encoder inside it;
  // otherwise it could reallocate memory that the vector owns. The call sets `size` to the real
  // length, to which the vector is then cut.
  Bytes jpeg(tjBufSize(static_cast<int>(width), static_cast<int>(height), subsampling));
  uint8_t* data = jpeg.data();
  unsigned long size = jpeg.size();
  tjCompress2(encoder.get(), rgba, static_cast<int>(width), static_cast<int>(stride),
              static_cast<int>(height), TJPF_RGBA, &data, &size, subsampling, quality,
              TJFLAG_NOREALLOC);
  jpeg.resize(size);
  return jpeg;
}

// The benchmark picture, or its top left, compressed anew.
Bytes recompress(int quality, int subsampling, uint32_t width = kPhotoWidth,
                 uint32_t height = kPhotoHeight) {
  // The stride stays that of the full picture even for a smaller width, which is what makes the
  // result its top left corner.
  return compress(photoRgba().data(), width, height, kPhotoWidth * 4, quality, subsampling);
}

// Not a whole number of MCUs, which takes other transforms at the reduced scales.
constexpr uint32_t kOddWidth = 4008;
// With the 16-pixel MCUs of 4:2:0 this makes 4008 / 16 = 250.5 by 3000 / 16 = 187.5 of them. Both
// sides still divide by 8, giving 501 by 375, so the reduced sizes are exact.
constexpr uint32_t kOddHeight = 3000;

constexpr Photo kPhotos[] = {
    {"q95 4:2:0", [] { return photoJpeg(); }},
    {"q75 4:2:0", [] { return recompress(75, TJSAMP_420); }},
    {"q95 4:4:4", [] { return recompress(95, TJSAMP_444); }},
    {"q75 4:4:4", [] { return recompress(75, TJSAMP_444); }},
    {"q90 4:2:0 odd size", [] { return recompress(90, TJSAMP_420, kOddWidth, kOddHeight); },
     kOddWidth, kOddHeight},
};

// One way of decoding a picture. A null `transcoding` leaves the file as it was compressed,
// `reduction` divides both sides of the output, and `floor` is the lowest ratio of TurboJPEG's
// time to ours that isn't marked in the table.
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

struct Picture {
  Bytes jpeg;
  uint32_t width, height;
};

// Each side decodes every picture once.
Contest prepare(std::vector<Picture> pictures, const Decode& decode) {
  size_t largest = 0;
  for (Picture& picture : pictures) {
    if (decode.transcoding) picture.jpeg = test::transcodeJpeg(picture.jpeg, decode.transcoding);
    picture.width /= decode.reduction;
    picture.height /= decode.reduction;
    // One buffer of the largest output serves all pictures, since each decode simply overwrites
    // the one before.
    largest = std::max(largest, size_t{picture.width} * picture.height * 4);
  }
  // The jobs are copied around as std::function, so they share the pictures instead of copying
  // them. They capture just these two pointers and nothing of `decode`.
  const auto shared = std::make_shared<const std::vector<Picture>>(std::move(pictures));
  const auto pixels = std::make_shared<Bytes>(largest, 1);

  const auto ours = [=] {
    for (const Picture& picture : *shared) {
      const DecInfoPtr job(NALVODRUV_CreateDecInfo(NALVO_IO_MEMORY, picture.jpeg.data(),
                                                   picture.jpeg.size(), NALVO_COLOR_RGBA8888, 0));
      if (NALVODRUV_DecodeJPEG(job.get(), pixels->data(), picture.width, picture.height) != 1) {
        return false;
      }
    }
    return true;
  };
  const auto reference = [=] {
    for (const Picture& picture : *shared) {
      const std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
      // A pitch of 0 means rows without padding, that is, width * 4 bytes.
      if (tjDecompress2(decoder.get(), picture.jpeg.data(), picture.jpeg.size(), pixels->data(),
                        static_cast<int>(picture.width), 0, static_cast<int>(picture.height),
                        TJPF_RGBA, TJFLAG_ACCURATEDCT | TJFLAG_FASTUPSAMPLE) != 0) {
        return false;
      }
    }
    return true;
  };
  return {ours, reference};
}

Contest prepare(const Photo& photo, const Decode& decode) {
  return prepare({{photo.make(), photo.width, photo.height}}, decode);
}

// The corpus's other photographs, all in one job, since each one takes about a millisecond.
std::vector<Picture> corpusPhotos(int quality, int subsampling) {
  std::vector<Picture> pictures;
  for (const std::string& path : test::corpusFiles("photos", ".png")) {
    const auto png = test::readPngPlainly(test::readFile(path));
    // A file that the plain reader can't turn into pixels is left out of the batch.
    if (!png) continue;
    pictures.push_back(
        {compress(png->rgba.data(), png->width, png->height, png->width * 4, quality, subsampling),
         png->width, png->height});
  }
  return pictures;
}

constexpr struct {
  const char* name;
  int quality, subsampling;
} kCorpusSets[] = {
    {"q95 4:2:0", 95, TJSAMP_420}, {"q75 4:2:0", 75, TJSAMP_420}, {"q95 4:4:4", 95, TJSAMP_444}};

// A small picture behind 64 MB of fill bytes after its start, so that the walk over them is what
// is timed, by a probe and by a decode.
constexpr size_t kFillBytes = size_t{64} << 20;
constexpr uint32_t kFilledWidth = 640;
constexpr uint32_t kFilledHeight = 480;

Bytes behindFill() {
  const Bytes jpeg = recompress(90, TJSAMP_420, kFilledWidth, kFilledHeight);
  constexpr size_t kStartSize = 2;
  // Starts as all 0xFF, the value of a fill byte. The two-byte start marker is then copied to the
  // front and the rest of the file to the end, so exactly kFillBytes of fill remain between them.
  Bytes filled(jpeg.size() + kFillBytes, 0xFF);
  std::copy_n(jpeg.begin(), kStartSize, filled.begin());
  std::copy(jpeg.begin() + kStartSize, jpeg.end(), filled.begin() + kStartSize + kFillBytes);
  return filled;
}

Contest prepareFillProbe() {
  const auto jpeg = std::make_shared<const Bytes>(behindFill());
  const auto ours = [=] {
    uint32_t width = 0, height = 0;
    // The width is checked as well, so a probe that recognizes the format but doesn't get past the
    // fill to the frame header counts as failed.
    return NalvoGetImageInfoFromBuffer(jpeg->data(), 0, jpeg->size(), &width, &height) ==
               NALVO_IMAGE_JPEG &&
           width == kFilledWidth;
  };
  const auto reference = [=] {
    const std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    return tjDecompressHeader3(decoder.get(), jpeg->data(), jpeg->size(), &width, &height,
                               &subsampling, &colorspace) == 0 &&
           width == static_cast<int>(kFilledWidth);
  };
  return {ours, reference};
}

}  // namespace

void registerComparisons() {
  compare("jpeg probe behind 64 MB of fill bytes", "TurboJPEG", 2.0, prepareFillProbe);
  compare("jpeg decode behind 64 MB of fill bytes", "TurboJPEG", 2.0, [] {
    // The first decode has no transcoding, which would write the file anew and could drop the fill
    // bytes.
    return prepare({{behindFill(), kFilledWidth, kFilledHeight}}, kDecodes[0]);
  });
  for (const Photo& photo : kPhotos) {
    for (const Decode& decode : kDecodes) {
      // The contest is prepared only after this function has returned. Capturing by reference
      // still works, because `photo` and `decode` refer to elements of the constant tables and not
      // to locals.
      compare(std::string("jpeg decode ") + photo.name + " " + decode.name, "TurboJPEG",
              decode.floor, [&] { return prepare(photo, decode); });
    }
  }
  for (const auto& set : kCorpusSets) {
    // Without corpus photographs the batch would be empty and there would be nothing to time.
    if (test::corpusFiles("photos", ".png").empty()) break;
    for (const Decode& decode : kDecodes) {
      compare(std::string("jpeg decode photos ") + set.name + " " + decode.name, "TurboJPEG",
              decode.floor,
              [&] { return prepare(corpusPhotos(set.quality, set.subsampling), decode); });
    }
  }
  for (const Decode& decode : kDecodes) {
    if (decode.reduction != 1) continue;
    // Only our side is kept. prepare() has already filled the output buffer, so its pages don't
    // count towards the 4 MB.
    measureMemory(std::string("jpeg decode memory, ") + decode.name, 4,
                  [&] { return prepare(kPhotos[0], decode).ours; });
  }
}

}  // namespace nalvo::bench
