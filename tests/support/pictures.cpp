// Synthetic pictures, and ways to compare and look at pixels.
#include "support/pictures.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace nalvo::test {

// Makes reproducible noise and a photograph-like scene, cuts rectangles out of packed pixels,
// compares buffers and writes PNG files. makeScene starts from the noise of randomBytes and paints
// over it in place, so one buffer serves as both grain and picture. The functions share no state,
// and pixel rows are packed without padding throughout.
Bytes randomBytes(size_t count, uint32_t seed) {
  std::minstd_rand random(seed);
  Bytes bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() >> 16);
  return bytes;
}

Bytes makeScene(uint32_t width, uint32_t height, uint32_t channels, uint32_t seed) {
  Bytes pixels = randomBytes(size_t{width} * height * channels, seed);
  uint8_t* sample = pixels.data();
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Scaled to 0 to 199 whatever the size, so the disc and gradients stretch with the picture;
      // the tiles below keep their size in pixels.
      const int u = static_cast<int>(x * 200 / width), v = static_cast<int>(y * 200 / height);
      const bool inDisc = (u - 70) * (u - 70) + (v - 80) * (v - 80) < 40 * 40;
      const int tile = (x / 23 + y / 17 + seed) % 3 == 0 ? 24 : 0;
      const int color[] = {inDisc ? 220 : 20 + u, inDisc ? 60 : 20 + v, 220 - (u + v) / 2};
      // The old noise byte adds a grain of 0 to 7 before it is overwritten. The brightest sum is
      // 220 + 24 + 7 = 251, so no sample wraps. Channel 3 must be tested first, since `color` has
      // only three entries.
      for (uint32_t c = 0; c < channels; ++c, ++sample) {
        *sample = c == 3 ? 255 : static_cast<uint8_t>(color[c] + tile + *sample % 8);
      }
    }
  }
  return pixels;
}

Bytes cropPixels(ByteSpan pixels, uint32_t imageWidth, uint32_t pixelSize, uint32_t x, uint32_t y,
                 uint32_t width, uint32_t height) {
  const size_t rowSize = size_t{width} * pixelSize;
  Bytes crop(rowSize * height);
  for (size_t row = 0; row < height; ++row) {
    // The rectangle must lie inside the image. With an image width of 10, 4-byte pixels, x 2 and y
    // 1, the first row starts at byte (10 + 2) * 4 = 48.
    const auto source = pixels.subspan(((y + row) * imageWidth + x) * pixelSize, rowSize);
    std::copy(source.begin(), source.end(), crop.data() + row * rowSize);
  }
  return crop;
}

testing::AssertionResult bytesMatch(ByteSpan actual, ByteSpan expected, int tolerance) {
  if (actual.size() != expected.size()) {
    return testing::AssertionFailure() << actual.size() << " bytes, not " << expected.size();
  }
  if (std::equal(actual.begin(), actual.end(), expected.begin()))
    return testing::AssertionSuccess();
  for (size_t i = 0; i < actual.size(); ++i) {
    if (std::abs(actual[i] - expected[i]) > tolerance) {
      return testing::AssertionFailure() << "byte " << i << " of " << actual.size() << " is "
                                         << int{actual[i]} << ", not " << int{expected[i]};
    }
  }
  return testing::AssertionSuccess();
}

double meanDifference(ByteSpan a, ByteSpan b) {
  // Empty input counts as infinitely different too, which also avoids dividing by zero.
  if (a.size() != b.size() || a.empty()) return INFINITY;
  uint64_t sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return static_cast<double>(sum) / static_cast<double>(a.size());
}

Bytes encodePng(ByteSpan pixels, uint32_t width, uint32_t height, uint32_t channels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = channels == 1 ? PNG_FORMAT_GRAY : channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  // An upper bound for the file; the write call replaces it with the true length, and only that
  // much is returned.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  Bytes file(size);
  if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr)) {
    throw std::runtime_error(image.message);
  }
  return {file.data(), file.data() + size};
}

}  // namespace nalvo::test
