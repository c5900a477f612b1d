// The vector loops of the renderer. Pixels are floats side by side, and the loops may work in
// place. Matrix results and table arguments are clipped to [0, 1], a NaN giving 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dng/base/matrix.h"
#include "dng/pipeline/color/function_1d.h"

namespace nalvo::dng {

// Camera values are first clipped at the camera's white, so that blown highlights stay neutral.
void DoBaselineABCtoRGB(const float* source, float* destination, uint32_t count,
                        const NalvoDngVector& cameraWhite, const NalvoDngMatrix& cameraToRgb);
void DoBaselineABCDtoRGB(const float* source, float* destination, uint32_t count,
                         const NalvoDngVector& cameraWhite, const NalvoDngMatrix& cameraToRgb);

void DoBaselineRGBtoRGB(const float* source, float* destination, uint32_t count,
                        const NalvoDngMatrix& matrix);
// One value a pixel, by the matrix's first row.
void DoBaselineRGBtoGray(const float* source, float* destination, uint32_t count,
                         const NalvoDngMatrix& matrix);

// Here `count` is in floats.
void DoBaseline1DTable(const float* source, float* destination, uint32_t count,
                       const NalvoDng1dTable& table);
// Tones the largest and the smallest channel and keeps the third at its share of the way between
// them, which keeps the hue.
void DoBaselineRGBTone(const float* source, float* destination, uint32_t count,
                       const NalvoDng1dTable& table);

// Copies the three bytes of each pixel in their order and adds `alpha`. Strides are in bytes.
void BgrToBgra(const uint8_t* source, size_t width, size_t height, size_t sourceStride,
               uint8_t* destination, size_t destinationStride, uint8_t alpha);

}  // namespace nalvo::dng
