// The exported inner stages of the YUV to RGB converters: whole-image bodies, band splitters, band
// tasks and row kernels.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "transform/color/converter.h"

// A list of tables of row pointers.
using YuvRowTables = const uint8_t** const*;

// The `csc_arg` of this family: one band, which begins at an even row.
struct YuvToRgbBand {
  int32_t width;
  int32_t rows;
  uint8_t* out[2];  // the band's first two destination rows
  // Four cells: the first Y row, the U row or the pairs, the V row, and the second Y row.
  YuvRowTables input_buf;
};

NALVO_EXPORT ConverterFn _nv12_to_rgba8888_sg, _nv12_to_rgba8888_tps;
NALVO_EXPORT ConverterFn _nv12_to_rgba8888_709_sg, _nv12_to_rgba8888_709_tps;
NALVO_EXPORT ConverterFn _nv12_to_bgra8888_sg, _nv12_to_bgra8888_tps;
NALVO_EXPORT ConverterFn _nv12_to_rgb888_sg, _nv12_to_rgb888_tps;
NALVO_EXPORT ConverterFn _nv21_to_rgba8888_sg, _nv21_to_rgba8888_tps;
NALVO_EXPORT ConverterFn _nv21_to_rgba8888_709_sg, _nv21_to_rgba8888_709_tps;
NALVO_EXPORT ConverterFn _nv21_to_bgra8888_sg, _nv21_to_bgra8888_tps;
NALVO_EXPORT ConverterFn _nv21_to_rgb888_sg, _nv21_to_rgb888_tps;
NALVO_EXPORT ConverterFn _yuv420_to_rgba8888_sg, _yuv420_to_rgba8888_tps;
NALVO_EXPORT ConverterFn _yuv420_to_rgba8888_709_sg, _yuv420_to_rgba8888_709_tps;
NALVO_EXPORT ConverterFn _yuv420_to_bgra8888_sg, _yuv420_to_bgra8888_tps;

using SeparateChromaConverterFn = void(int32_t width, int32_t height, const uint8_t* srcY,
                                       const uint8_t* srcUV, uint8_t* dst);
NALVO_EXPORT SeparateChromaConverterFn _y_uv_nv12_to_rgba8888_sg, _y_uv_nv12_to_rgba8888_tps;
NALVO_EXPORT SeparateChromaConverterFn _y_uv_nv21_to_rgba8888_sg, _y_uv_nv21_to_rgba8888_tps;

using YuvToRgbTaskFn = void(YuvToRgbBand* band);
NALVO_EXPORT YuvToRgbTaskFn _nv12_to_rgba8888_tp, _nv12_to_rgba8888_709_tp, _nv12_to_bgra8888_tp,
    _nv12_to_rgb888_tp;
NALVO_EXPORT YuvToRgbTaskFn _nv21_to_rgba8888_tp, _nv21_to_rgba8888_709_tp, _nv21_to_bgra8888_tp,
    _nv21_to_rgb888_tp;
NALVO_EXPORT YuvToRgbTaskFn _yuv420_to_rgba8888_tp, _yuv420_to_rgba8888_709_tp,
    _yuv420_to_bgra8888_tp;

// The row kernels, which round each term. These convert `rows` rows, whose Y, U and V rows are
// listed in planes[0], [1] and [2] from index `row` on.
using PlanarKernelFn = void(int32_t width, YuvRowTables planes, int32_t row, uint8_t* const* out,
                            int32_t rows);
NALVO_EXPORT PlanarKernelFn _yuv420_to_rgba8888_neon, _yuv420_to_rgba8888_709_neon,
    _yuv420_to_bgra8888_neon;

// These convert the Y row *rows[0] with the chroma pairs *rows[1] into out[0]. The two-row forms
// also convert the Y row *rows[3] into out[1].
using Nv21KernelFn = void(int32_t width, YuvRowTables rows, uint8_t* const* out);
NALVO_EXPORT Nv21KernelFn _nv21_to_rgba8888_row_neon, _nv21_to_rgba8888_709_row_neon;
NALVO_EXPORT Nv21KernelFn _nv21_to_rgba8888_2rows_neon, _nv21_to_rgba8888_709_2rows_neon;
