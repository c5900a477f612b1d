// Table-driven conversion of 4:2:0 pictures to RGB565.
#pragma once

#include <array>
#include <cstdint>

#include "core/export.h"

namespace nalvo::encode {

// What a chroma sample adds to luma. They take 127 for neutral, not 128, and callers' pictures
// depend on it. The two green tables are in 16-bit fixed point and are summed before the shift.
using ChromaTable = std::array<int32_t, 256>;
NALVO_EXPORT const ChromaTable ruv_TabCrToR;
NALVO_EXPORT const ChromaTable ruv_TabCbToB;
NALVO_EXPORT const ChromaTable ruv_TabCrToG;
NALVO_EXPORT const ChromaTable ruv_TabCbToG;

// Entry 512 + v is v clamped to 0..255.
NALVO_EXPORT const std::array<uint8_t, 1024> ruv_TabRangeLimit;

// The source is one buffer without padding; the destination holds width x height values. Return 1.
NALVO_EXPORT int ruv_TabYUV420_to_RGB565(const uint8_t* source, int32_t width, int32_t height,
                                         uint16_t* destination);
NALVO_EXPORT int ruv_TabNV21_to_RGB565(const uint8_t* source, int32_t width, int32_t height,
                                       uint16_t* destination);

}  // namespace nalvo::encode
