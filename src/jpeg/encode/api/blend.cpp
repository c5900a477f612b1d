// Alpha blending of a picture over an RGB888 or RGB565 image.
#include <array>

#include "core/bytes.h"
#include "core/image_types.h"
#include "jpeg/encode/api/last_error.h"

namespace nalvo::encode {
namespace {

using Channels = std::array<uint32_t, 3>;

// A source pixel is a destination pixel followed by its alpha.
struct ThreeBytes {
  static constexpr size_t kSize = 3;

  // The three channels are blended alike, so their order does not matter as long as source and
  // destination agree.
  static Channels load(const uint8_t* pixel) { return {pixel[0], pixel[1], pixel[2]}; }
  static void store(uint8_t* pixel, const Channels& channels) {
    for (size_t i = 0; i < kSize; ++i) pixel[i] = static_cast<uint8_t>(channels[i]);
  }
};

struct Rgb565 {
  static constexpr size_t kSize = 2;

  static Channels load(const uint8_t* pixel) {
    const uint32_t value = loadLe16(pixel);
    // Moves each field to the top of a byte, with the low bits zero: 0xFFFF becomes 248, 252, 248.
    return {value >> 8 & 0xF8, value >> 3 & 0xFC, value << 3 & 0xF8};
  }
  static void store(uint8_t* pixel, const Channels& channels) {
    storeUnaligned(pixel, packRgb565(channels[0], channels[1], channels[2]));
  }
};

struct Placement {
  // 64-bit values keep the sums of position and size, and the pixel index in blend, from
  // overflowing 32 bits.
  int64_t x, y, width, height;
  int64_t destinationWidth;
};

// The weights add up to 257/256, which makes alpha 0 and 255 exact and still cannot overflow.
template <typename Pixel>
void blend(const uint8_t* source, uint8_t* destination, const Placement& place) {
  for (int64_t y = place.y; y < place.y + place.height; ++y) {
    // The source pointer runs on from row to row, so source rows must be packed without padding. A
    // width or height below 1 draws nothing, and the call still succeeds.
    for (int64_t x = place.x; x < place.x + place.width; ++x, source += Pixel::kSize + 1) {
      uint8_t* const pixel = destination + (y * place.destinationWidth + x) * Pixel::kSize;
      const uint32_t alpha = source[Pixel::kSize];
      const Channels over = Pixel::load(source);
      Channels mixed = Pixel::load(pixel);
      for (size_t i = 0; i < mixed.size(); ++i) {
        // With alpha 128, 100 under 200 gives (128 * 100 >> 8) + (129 * 200 >> 8) = 50 + 100 =
        // 150. Alpha 0 gives 100 + 0 and alpha 255 gives 0 + 200.
        mixed[i] = ((256 - alpha) * mixed[i] >> 8) + ((alpha + 1) * over[i] >> 8);
      }
      Pixel::store(pixel, mixed);
    }
  }
}

int refuse(NalvoEncodeError error) {
  setLastError(error);
  return 0;
}

}  // namespace
}  // namespace nalvo::encode

int NALVODRUV_CODEC_Blend(const uint8_t* source, uint8_t* destination, int32_t width,
                          int32_t height, int32_t destinationWidth, int32_t destinationHeight,
                          int32_t x, int32_t y, int32_t mode) {
  using namespace nalvo::encode;
  if (source == nullptr || destination == nullptr) return refuse(NALVO_ENCODE_BAD_ARGUMENT);
  if (mode != NALVO_BLEND_OVER_RGB888 && mode != NALVO_BLEND_OVER_RGB565) {
    return refuse(NALVO_ENCODE_UNSUPPORTED_BLEND_MODE);
  }
  const Placement place = {x, y, width, height, destinationWidth};
  // The picture is not clipped: if any part would stick out, the call is refused before a pixel is
  // written. The sums are 64-bit because place.x and place.y are.
  if (x < 0 || y < 0 || place.x + width > destinationWidth ||
      place.y + height > destinationHeight) {
    return refuse(NALVO_ENCODE_BAD_GEOMETRY);
  }
  (mode == NALVO_BLEND_OVER_RGB888 ? blend<ThreeBytes> : blend<Rgb565>)(source, destination, place);
  return 1;
}
