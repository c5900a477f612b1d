// RGBA pictures, and the plain formulas that the decoders are held to.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

#include "nalvo/common.h"
#include "support/pictures.h"

namespace nalvo::test {

using Pixel = std::array<uint8_t, 4>;

// What outputs hold before a decode.
constexpr uint8_t kUntouched = 0xA5;
constexpr Pixel kUntouchedPixel{kUntouched, kUntouched, kUntouched, kUntouched};

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  Bytes rgba;

  // The index is y * width + x and x is not checked against the width, so at(i, 0) reaches the
  // i-th pixel of the whole picture. Several loops use this.
  Pixel at(size_t x, size_t y) const {
    const uint8_t* pixel = &rgba.at((y * width + x) * 4);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
  }
};

// Calls pixelAt row by row. With a width of zero the loop does not run, so nothing is divided by
// it.
inline Picture paint(uint32_t width, uint32_t height,
                     const std::function<Pixel(uint32_t x, uint32_t y)>& pixelAt) {
  Picture picture{width, height, Bytes(size_t{width} * height * 4)};
  for (size_t i = 0; i < size_t{width} * height; ++i) {
    std::ranges::copy(pixelAt(i % width, i / width), &picture.rgba[i * 4]);
  }
  return picture;
}

inline Picture placed(const Picture& picture, uint32_t width, uint32_t height, uint32_t left,
                      uint32_t top, Pixel around = kUntouchedPixel) {
  return paint(width, height, [&](uint32_t x, uint32_t y) {
    // The subtraction is unsigned, so one comparison checks both sides: with left at 2, x = 1
    // wraps to 4294967295, which is not below the width.
    const bool inside = x - left < picture.width && y - top < picture.height;
    return inside ? picture.at(x - left, y - top) : around;
  });
}

inline Picture turnedClockwise(Picture picture, uint32_t quarters) {
  for (; quarters > 0; --quarters) {
    // A 3x2 picture becomes 2x3, and its new top left pixel comes from (0, 1), the old bottom
    // left. The lambda reads the old picture, which is replaced after paint returns.
    picture = paint(picture.height, picture.width,
                    [&](uint32_t x, uint32_t y) { return picture.at(y, picture.height - 1 - x); });
  }
  return picture;
}

// Samples at the middle of each output pixel. From 10 columns to 4, (10x + 5) / 4 picks 1, 3, 6
// and 8.
inline Picture nearestResized(const Picture& in, uint32_t width, uint32_t height) {
  return paint(width, height, [&](uint32_t x, uint32_t y) {
    return in.at((x * in.width + in.width / 2) / width, (y * in.height + in.height / 2) / height);
  });
}

// The mean of the four quarter points. `dividesFirst` drops two bits of each before adding.
inline Picture quarterResized(const Picture& in, uint32_t width, uint32_t height,
                              bool dividesFirst) {
  return paint(width, height, [&](uint32_t x, uint32_t y) {
    std::array<int, 3> sum{};
    for (const uint32_t down : {1, 3}) {
      for (const uint32_t right : {1, 3}) {
        // From 130 columns to 50, output column 0 takes (130 / 4) / 50 = 0 and (390 / 4) / 50 = 1.
        const Pixel pixel = in.at((x * in.width + right * in.width / 4) / width,
                                  (y * in.height + down * in.height / 4) / height);
        // Clearing the low two bits here equals dividing each value by 4 before adding. Four
        // whites then give 252 instead of 255.
        for (int i = 0; i < 3; ++i) sum[i] += dividesFirst ? pixel[i] & ~3 : pixel[i];
      }
    }
    return Pixel{uint8_t(sum[0] / 4), uint8_t(sum[1] / 4), uint8_t(sum[2] / 4), 255};
  });
}

inline Bytes inColorType(const Picture& picture, uint32_t type) {
  Bytes out;
  for (size_t i = 0; i < picture.rgba.size(); i += 4) {
    const auto [r, g, b, a] = picture.at(i / 4, 0);
    // Only the low three bits of the six-bit green belong in this byte, and the conversion to
    // uint8_t drops the rest. RGB565 is stored low byte first.
    const uint8_t low = (g >> 2) << 5 | b >> 3;
    const uint8_t high = (r & 0xF8) | g >> 5;
    // A type not named here is written as RGBA.
    const Bytes pixel = type == NALVO_COLOR_RGB565         ? Bytes{low, high}
                        : type == NALVO_COLOR_RGB888       ? Bytes{r, g, b}
                        : type == NALVO_COLOR_ARGB8888     ? Bytes{a, r, g, b}
                        : type == NALVO_COLOR_RGB565_ALPHA ? Bytes{low, high, a}
                        : type == NALVO_COLOR_BGRA8888     ? Bytes{b, g, r, a}
                                                           : Bytes{r, g, b, a};
    out.insert(out.end(), pixel.begin(), pixel.end());
  }
  return out;
}

}  // namespace nalvo::test
