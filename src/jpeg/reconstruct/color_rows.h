// Vector kernels that turn rows of samples into packed pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/export.h"
#include "jpeg/state/block.h"

namespace nalvo::jpeg {

// Full-range BT.601. Red and blue have 14 fraction bits, green has 15.
namespace ycc {
inline constexpr int16_t kNeutral = 128;
inline constexpr int16_t kCrToRed = 22971;
inline constexpr int16_t kCbToGreen = -11277;
inline constexpr int16_t kCrToGreen = -23401;
inline constexpr int16_t kCbToBlue = 29033;
}  // namespace ycc

enum class PixelModel : uint8_t {
  Rgb,
  Ycc,
  YccHalved,  // one Cb and one Cr for each two pixels
};

// Three rows of samples that make one row of pixels.
struct PixelRow {
  PixelModel model;
  const uint8_t* first;  // red or luma
  const uint8_t* second;
  const uint8_t* third;

  // The row from pixel `count` on; with halved chroma, pixels pair up anew from there.
  PixelRow after(size_t count) const {
    const size_t others = model == PixelModel::YccHalved ? count / 2 : count;
    return {model, first + count, second + others, third + others};
  }
};

enum class PixelFormat : uint8_t { Rgba, Bgra, Argb, Rgb565 };

constexpr size_t bytesOf(PixelFormat format) { return format == PixelFormat::Rgb565 ? 2 : 4; }

// Touches nothing beyond `count` pixels. Alpha is 255.
void packPixels(const PixelRow& row, size_t count, PixelFormat format, uint8_t* out);

// Converts rows firstRow.. of the Y, Cb and Cr planes into out[0 .. rowCount).
using YccRowsKernel = void(uint32_t width, ComponentRows planes, uint32_t firstRow, SampleRows out,
                           int32_t rowCount);
NALVO_EXPORT YccRowsKernel druvj_ycc_rgba_convert_neon;
NALVO_EXPORT YccRowsKernel druvj_ycc_bgra_convert_neon;
NALVO_EXPORT YccRowsKernel druvj_ycc_argb_convert_neon;
NALVO_EXPORT YccRowsKernel druvj_ycc_rgba_h2_convert_neon;
NALVO_EXPORT YccRowsKernel druvj_ycc_bgra_h2_convert_neon;

// Despite its name it reads the first plane only, and writes table[sample] as gray RGBA.
NALVO_EXPORT void ycc_rgb_convert_internal(uint32_t width, const uint8_t* table,
                                           ComponentRows planes, uint32_t firstRow, SampleRows out,
                                           int32_t rowCount);

}  // namespace nalvo::jpeg
