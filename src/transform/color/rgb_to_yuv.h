// The exported inner stages of the RGBA to YUV converters: whole-image bodies, band splitters and
// band tasks. The I420 converters have no bands.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "transform/color/converter.h"

// The `csc_arg` of this family: one band, which begins at an even row.
struct RgbToYuvBand {
  int32_t width;
  int32_t rows;
  const uint8_t* input;  // the band's first pixel
  const uint8_t* reserved;
  // Four cells: the first Y row, the U row or the pairs, the V row, and one that is empty.
  uint8_t** const* output_buf;
};

NALVO_EXPORT ConverterFn _rgba8888_to_yuv420_sg, _rgba8888_to_yuv420_709_sg;
NALVO_EXPORT ConverterFn _rgba8888_to_nv12_sg, _rgba8888_to_nv12_tps;
NALVO_EXPORT ConverterFn _rgba8888_to_nv12_709_sg, _rgba8888_to_nv12_709_tps;
NALVO_EXPORT ConverterFn _rgba8888_to_nv21_sg, _rgba8888_to_nv21_tps;
NALVO_EXPORT ConverterFn _rgba8888_to_nv21_709_sg, _rgba8888_to_nv21_709_tps;
NALVO_EXPORT ConverterFn _rgba8888_to_cbcr21_sg, _rgba8888_to_cbcr21_tps;

using RgbToYuvTaskFn = void(RgbToYuvBand* band);
NALVO_EXPORT RgbToYuvTaskFn _rgba8888_to_nv12_tp, _rgba8888_to_nv12_709_tp, _rgba8888_to_nv21_tp,
    _rgba8888_to_nv21_709_tp, _rgba8888_to_cbcr21_tp;

// Clamps to 0..255.
NALVO_EXPORT int32_t clip(int32_t value);
