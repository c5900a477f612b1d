// The C interface's codes for pixel layouts and image types as C++ types, and the size limits.
#pragma once

#include <cstdint>

#include "core/checked.h"
#include "nalvo/common.h"

namespace nalvo {

// A caller may pass any number, so a switch over this needs a default.
enum class ColorType : uint32_t {
  Rgb565 = NALVO_COLOR_RGB565,
  Rgb888 = NALVO_COLOR_RGB888,
  I420 = NALVO_COLOR_I420,
  YuvH2V1 = NALVO_COLOR_YUV_H2V1,
  Gray = NALVO_COLOR_GRAY,
  Argb8888 = NALVO_COLOR_ARGB8888,
  Rgb565Alpha = NALVO_COLOR_RGB565_ALPHA,
  Rgba8888 = NALVO_COLOR_RGBA8888,
  Bgra8888 = NALVO_COLOR_BGRA8888,
  Rgb565Alias = NALVO_COLOR_RGB565_ALIAS,
  Indexed = NALVO_COLOR_INDEXED,
  YuvH1V2 = NALVO_COLOR_YUV_H1V2,
  Yuv444 = NALVO_COLOR_YUV444,
  Yuyv = NALVO_COLOR_YUYV,
  Nv21 = NALVO_COLOR_NV21,
  Nv12 = NALVO_COLOR_NV12,
};

// Bytes a pixel of a layout that has one plane; 0 for planar layouts and unknown codes.
constexpr uint32_t packedPixelSize(ColorType type) {
  switch (type) {
    case ColorType::Gray:
    case ColorType::Indexed:
      return 1;
    case ColorType::Rgb565:
    case ColorType::Rgb565Alias:
    case ColorType::Yuyv:
      return 2;
    case ColorType::Rgb888:
    case ColorType::Rgb565Alpha:
      return 3;
    case ColorType::Argb8888:
    case ColorType::Rgba8888:
    case ColorType::Bgra8888:
      return 4;
    default:
      return 0;
  }
}

constexpr bool isYuv420(ColorType type) {
  return type == ColorType::I420 || type == ColorType::Nv21 || type == ColorType::Nv12;
}

constexpr bool isPlanar(ColorType type) {
  return isYuv420(type) || type == ColorType::YuvH2V1 || type == ColorType::YuvH1V2 ||
         type == ColorType::Yuv444;
}

// The bytes of an image without row padding; invalid for an unknown code.
constexpr CheckedSize imageByteCount(ColorType type, uint32_t width, uint32_t height) {
  const uint32_t halfWidth = ceilDiv(width, 2), halfHeight = ceilDiv(height, 2);
  const CheckedSize pixels = CheckedSize(width) * height;
  if (isYuv420(type)) return pixels + CheckedSize(halfWidth) * halfHeight * 2;
  if (type == ColorType::YuvH2V1) return pixels + CheckedSize(halfWidth) * height * 2;
  if (type == ColorType::YuvH1V2) return pixels + CheckedSize(width) * halfHeight * 2;
  if (type == ColorType::Yuv444) return pixels * 3;
  if (type == ColorType::Yuyv) return CheckedSize(halfWidth) * height * 4;
  return packedPixelSize(type) != 0 ? pixels * packedPixelSize(type) : CheckedSize(-1);
}

constexpr uint16_t packRgb565(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3);
}

enum class ImageType : int32_t {
  Unknown = NALVO_IMAGE_UNKNOWN,
  Jpeg = NALVO_IMAGE_JPEG,
  Bmp = NALVO_IMAGE_BMP,
  Png = NALVO_IMAGE_PNG,
  Gif = NALVO_IMAGE_GIF,
  Wbmp = NALVO_IMAGE_WBMP,
  AnimatedGif = NALVO_IMAGE_ANIMATED_GIF,
  Dng = NALVO_IMAGE_DNG,
};

constexpr uint32_t kMaxImageSide = 30'000;
constexpr uint64_t kMaxImagePixels = 225'000'000;

constexpr bool isAcceptedSide(uint32_t side) { return side >= 1 && side <= kMaxImageSide; }

}  // namespace nalvo
