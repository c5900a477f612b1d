// The exported inner stages of the RGBA to YUV converters: whole-image bodies, band splitters and
// band tasks. The I420 converters have no bands.
#pragma once

#include <cstdint>

#include "core/export.h"

// The `csc_arg` of this family: one band, which begins at an even row.
struct RgbToYuvBand {
  int32_t width;
  int32_t rows;
  const uint8_t* input;  // the band's first pixel
  const uint8_t* reserved;
  uint8_t** const*
      output_buf;  // four cells: the first Y row, the U row or the pairs, the V row, nothing
};

NALVO_EXPORT void _rgba8888_to_yuv420_sg(int32_t width, int32_t height, const uint8_t* src,
                                         uint8_t* dst);

NALVO_EXPORT void _rgba8888_to_yuv420_709_sg(int32_t width, int32_t height, const uint8_t* src,
                                             uint8_t* dst);

NALVO_EXPORT void _rgba8888_to_nv12_sg(int32_t width, int32_t height, const uint8_t* src,
                                       uint8_t* dst);
NALVO_EXPORT void _rgba8888_to_nv12_tps(int32_t width, int32_t height, const uint8_t* src,
                                        uint8_t* dst);
NALVO_EXPORT void _rgba8888_to_nv12_tp(RgbToYuvBand* band);

NALVO_EXPORT void _rgba8888_to_nv12_709_sg(int32_t width, int32_t height, const uint8_t* src,
                                           uint8_t* dst);
NALVO_EXPORT void _rgba8888_to_nv12_709_tps(int32_t width, int32_t height, const uint8_t* src,
                                            uint8_t* dst);
NALVO_EXPORT void _rgba8888_to_nv12_709_tp(RgbToYuvBand* band);

NALVO_EXPORT void _rgba8888_to_nv21_sg(int32_t width, int32_t height, const uint8_t* src,
                                       uint8_t* dst);
NALVO_EXPORT void _rgba8888_to_nv21_tps(int32_t width, int32_t height, const uint8_t* src,
                                        uint8_t* dst);
NALVO_EXPORT void _rgba8888_to_nv21_tp(RgbToYuvBand* band);

NALVO_EXPORT void _rgba8888_to_nv21_709_sg(int32_t width, int32_t height, const uint8_t* src,
                                           uint8_t* dst);
NALVO_EXPORT void _rgba8888_to_nv21_709_tps(int32_t width, int32_t height, const uint8_t* src,
                                            uint8_t* dst);
NALVO_EXPORT void _rgba8888_to_nv21_709_tp(RgbToYuvBand* band);

NALVO_EXPORT void _rgba8888_to_cbcr21_sg(int32_t width, int32_t height, const uint8_t* src,
                                         uint8_t* dst);
NALVO_EXPORT void _rgba8888_to_cbcr21_tps(int32_t width, int32_t height, const uint8_t* src,
                                          uint8_t* dst);
NALVO_EXPORT void _rgba8888_to_cbcr21_tp(RgbToYuvBand* band);

// Clamps to 0..255.
NALVO_EXPORT int32_t clip(int32_t value);
