// The planes of a packed image, worked out apart from the library's own PlaneList.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nalvo/common.h"

namespace nalvo::test {

struct TestPlane {
  size_t offset;
  int width;
  int height;
  int unit;

  size_t at(int x, int y, int byte = 0) const {
    return offset + (size_t(y) * width + x) * unit + byte;
  }
  size_t end() const { return at(0, height); }
};

inline std::vector<TestPlane> planesOf(uint32_t colorType, int width, int height) {
  const TestPlane luma{0, width, height, 1};
  TestPlane chroma{luma.end(), (width + 1) / 2, (height + 1) / 2, 1};
  switch (colorType) {
    case NALVO_COLOR_I420:
      return {luma, chroma, {chroma.end(), chroma.width, chroma.height, 1}};
    case NALVO_COLOR_NV21:
    case NALVO_COLOR_NV12:
      chroma.unit = 2;
      return {luma, chroma};
    case NALVO_COLOR_GRAY:
      return {luma};
    case NALVO_COLOR_RGB565:
      return {{0, width, height, 2}};
    case NALVO_COLOR_RGB888:
      return {{0, width, height, 3}};
    default:
      return {{0, width, height, 4}};
  }
}

inline size_t imageBytes(uint32_t colorType, int width, int height) {
  return planesOf(colorType, width, height).back().end();
}

inline std::vector<uint8_t> blackImage(uint32_t colorType, int width, int height) {
  std::vector<uint8_t> image(planesOf(colorType, width, height)[0].end(), 0);
  image.resize(imageBytes(colorType, width, height), 128);
  return image;
}

// What a destination holds before a call, to show the bytes that it leaves alone.
constexpr uint8_t kUnwritten = 0xA5;

}  // namespace nalvo::test
