// Writes opaque colours in the packed color types.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"
#include "core/image_types.h"

namespace nalvo::formats {

constexpr uint8_t kOpaque = 255;

struct Rgb {
  uint8_t red, green, blue;
};

// R << 20 | G << 10 | B, which leaves room to add four colours.
constexpr uint32_t packWide(Rgb color) { return color.red << 20 | color.green << 10 | color.blue; }

constexpr Rgb unpackWide(uint32_t wide) {
  return {static_cast<uint8_t>(wide >> 20), static_cast<uint8_t>(wide >> 10),
          static_cast<uint8_t>(wide)};
}

// The word whose bytes in memory are these.
constexpr uint32_t packBytes(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth) {
  return first | second << 8 | third << 16 | fourth << 24;
}

// Between RGBA8888 and BGRA8888.
constexpr uint32_t swapRedAndBlue(uint32_t pixel) {
  return (pixel & 0xFF00FF00) | (pixel >> 16 & 0xFF) | (pixel & 0xFF) << 16;
}

template <ColorType kType>
void storePixel(uint8_t* out, Rgb color) {
  const auto [red, green, blue] = color;
  if constexpr (kType == ColorType::Rgb565 || kType == ColorType::Rgb565Alpha) {
    storeUnaligned(out, packRgb565(red, green, blue));
    if constexpr (kType == ColorType::Rgb565Alpha) out[2] = kOpaque;
  } else if constexpr (kType == ColorType::Rgb888) {
    out[0] = red;
    out[1] = green;
    out[2] = blue;
  } else if constexpr (kType == ColorType::Argb8888) {
    storeUnaligned(out, packBytes(kOpaque, red, green, blue));
  } else if constexpr (kType == ColorType::Rgba8888) {
    storeUnaligned(out, packBytes(red, green, blue, kOpaque));
  } else {
    static_assert(kType == ColorType::Bgra8888);
    storeUnaligned(out, packBytes(blue, green, red, kOpaque));
  }
}

template <ColorType kType, typename ColorAt>
void storeRowAs(uint8_t* out, size_t count, ptrdiff_t step, ColorAt colorAt) {
  constexpr ptrdiff_t kPacked = packedPixelSize(kType);
  // With a constant step the compiler can use vectors.
  if (step == kPacked) {
    for (size_t x = 0; x < count; ++x) storePixel<kType>(out + x * kPacked, colorAt(x));
  } else {
    for (size_t x = 0; x < count; ++x) storePixel<kType>(out + ptrdiff_t(x) * step, colorAt(x));
  }
}

// Writes colorAt(0) to colorAt(count - 1), `step` bytes apart. Writes nothing in other color types.
template <typename ColorAt>
void storeRow(uint8_t* out, size_t count, ptrdiff_t step, ColorType type, ColorAt colorAt) {
  switch (type) {
    case ColorType::Rgb565:
      return storeRowAs<ColorType::Rgb565>(out, count, step, colorAt);
    case ColorType::Rgb888:
      return storeRowAs<ColorType::Rgb888>(out, count, step, colorAt);
    case ColorType::Argb8888:
      return storeRowAs<ColorType::Argb8888>(out, count, step, colorAt);
    case ColorType::Rgb565Alpha:
      return storeRowAs<ColorType::Rgb565Alpha>(out, count, step, colorAt);
    case ColorType::Rgba8888:
      return storeRowAs<ColorType::Rgba8888>(out, count, step, colorAt);
    case ColorType::Bgra8888:
      return storeRowAs<ColorType::Bgra8888>(out, count, step, colorAt);
    default:
      return;
  }
}

constexpr bool isRgbaOrBgra(ColorType type) {
  return type == ColorType::Rgba8888 || type == ColorType::Bgra8888;
}

// The color types that the BMP, WBMP and GIF decoders all write.
constexpr bool isCommonRgb(ColorType type) {
  return isRgbaOrBgra(type) || type == ColorType::Rgb565 || type == ColorType::Rgb888;
}

}  // namespace nalvo::formats
