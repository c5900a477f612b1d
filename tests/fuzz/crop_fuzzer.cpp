// Cropping, on both of its roads. Whatever it calls a success must be a JPEG that decodes.
#include <cstdlib>

#include "fuzz/support/fuzzer.h"
#include "nalvo/compress.h"
#include "nalvo/nalvo.h"
#include "support/jpeg_fixtures.h"

namespace nalvo::fuzz {

void makeSeeds(Seeds& seeds) {
  // The four bytes follow the file as extra input, one for each edge that runOne draws.
  const Bytes middle = {40, 70, 40, 70};
  for (const char* switches :
       {"-sample 1x1", "-sample 2x1 -restart 3B", "-sample 1x2 -optimize", "-restart 1",
        "-progressive", "-grayscale", "-sample 4x1", "-rgb", "-quality 5"}) {
    seeds.add(test::makeJpeg(70, 50, switches), middle);
  }
  seeds.add(test::transcodeWithScans(test::makeJpeg(70, 50), "0; 1 2;"), middle);
  seeds.addCorpus("jpeg", "", 8000);
}

void runOne(Input& input) {
  constexpr uint64_t kMostPixels = 1 << 20;
  const Bytes& file = input.file();
  uint32_t width = 0, height = 0;
  NalvoGetImageInfoFromBuffer(file.data(), 0, file.size(), &width, &height);
  // The product is taken in 64 bits, as two 32-bit sides could wrap to a small number and slip
  // past the limit.
  if (uint64_t{width} * height > kMostPixels) return;

  // The edges are drawn independently, so the crop also meets negative edges, edges past the image
  // and a left that lies beyond the right.
  const int32_t left = input.number(-20, 235), right = input.number(-20, 235);
  const int32_t top = input.number(-20, 235), bottom = input.number(-20, 235);
  int64_t size = 0;
  const MallocPtr<uint8_t> crop(
      NxCropEncoderByteArray(file.data(), file.size(), &size, left, right, top, bottom));
  // Null is an accepted refusal. The demands below apply to a returned crop alone.
  if (!crop) return;
  // This call also replaces width and height with those of the crop, and the pixel buffer below is
  // sized by them.
  if (NalvoGetImageInfoFromBuffer(crop.get(), 0, size, &width, &height) != NALVO_IMAGE_JPEG) {
    std::abort();
  }
  Bytes pixels(size_t{width} * height * 4);
  if (!NalvoDecodeBuffer(crop.get(), pixels.data(), size, NALVO_COLOR_RGBA8888, 1)) std::abort();
}

}  // namespace nalvo::fuzz
