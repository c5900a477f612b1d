// The exported inner stages of the YUV to RGB converters: whole-image bodies, band splitters, band
// tasks and row kernels.
#pragma once

#include <cstdint>

#include "core/export.h"

// A list of tables of row pointers.
using YuvRowTables = const uint8_t** const*;

// The `csc_arg` of this family: one band, which begins at an even row.
struct YuvToRgbBand {
  int32_t width;
  int32_t rows;
  uint8_t* out[2];         // the band's first two destination rows
  YuvRowTables input_buf;  // four cells: the first Y row, the U row or the pairs, the V row, the
                           // second Y row
};

NALVO_EXPORT void _nv12_to_rgba8888_sg(int32_t width, int32_t height, const uint8_t* src,
                                       uint8_t* dst);
NALVO_EXPORT void _nv12_to_rgba8888_tps(int32_t width, int32_t height, const uint8_t* src,
                                        uint8_t* dst);
NALVO_EXPORT void _nv12_to_rgba8888_tp(YuvToRgbBand* band);

NALVO_EXPORT void _nv12_to_rgba8888_709_sg(int32_t width, int32_t height, const uint8_t* src,
                                           uint8_t* dst);
NALVO_EXPORT void _nv12_to_rgba8888_709_tps(int32_t width, int32_t height, const uint8_t* src,
                                            uint8_t* dst);
NALVO_EXPORT void _nv12_to_rgba8888_709_tp(YuvToRgbBand* band);

NALVO_EXPORT void _nv12_to_bgra8888_sg(int32_t width, int32_t height, const uint8_t* src,
                                       uint8_t* dst);
NALVO_EXPORT void _nv12_to_bgra8888_tps(int32_t width, int32_t height, const uint8_t* src,
                                        uint8_t* dst);
NALVO_EXPORT void _nv12_to_bgra8888_tp(YuvToRgbBand* band);

NALVO_EXPORT void _nv12_to_rgb888_sg(int32_t width, int32_t height, const uint8_t* src,
                                     uint8_t* dst);
NALVO_EXPORT void _nv12_to_rgb888_tps(int32_t width, int32_t height, const uint8_t* src,
                                      uint8_t* dst);
NALVO_EXPORT void _nv12_to_rgb888_tp(YuvToRgbBand* band);

NALVO_EXPORT void _nv21_to_rgba8888_sg(int32_t width, int32_t height, const uint8_t* src,
                                       uint8_t* dst);
NALVO_EXPORT void _nv21_to_rgba8888_tps(int32_t width, int32_t height, const uint8_t* src,
                                        uint8_t* dst);
NALVO_EXPORT void _nv21_to_rgba8888_tp(YuvToRgbBand* band);

NALVO_EXPORT void _nv21_to_rgba8888_709_sg(int32_t width, int32_t height, const uint8_t* src,
                                           uint8_t* dst);
NALVO_EXPORT void _nv21_to_rgba8888_709_tps(int32_t width, int32_t height, const uint8_t* src,
                                            uint8_t* dst);
NALVO_EXPORT void _nv21_to_rgba8888_709_tp(YuvToRgbBand* band);

NALVO_EXPORT void _nv21_to_bgra8888_sg(int32_t width, int32_t height, const uint8_t* src,
                                       uint8_t* dst);
NALVO_EXPORT void _nv21_to_bgra8888_tps(int32_t width, int32_t height, const uint8_t* src,
                                        uint8_t* dst);
NALVO_EXPORT void _nv21_to_bgra8888_tp(YuvToRgbBand* band);

NALVO_EXPORT void _nv21_to_rgb888_sg(int32_t width, int32_t height, const uint8_t* src,
                                     uint8_t* dst);
NALVO_EXPORT void _nv21_to_rgb888_tps(int32_t width, int32_t height, const uint8_t* src,
                                      uint8_t* dst);
NALVO_EXPORT void _nv21_to_rgb888_tp(YuvToRgbBand* band);

NALVO_EXPORT void _yuv420_to_rgba8888_sg(int32_t width, int32_t height, const uint8_t* src,
                                         uint8_t* dst);
NALVO_EXPORT void _yuv420_to_rgba8888_tps(int32_t width, int32_t height, const uint8_t* src,
                                          uint8_t* dst);
NALVO_EXPORT void _yuv420_to_rgba8888_tp(YuvToRgbBand* band);

NALVO_EXPORT void _yuv420_to_rgba8888_709_sg(int32_t width, int32_t height, const uint8_t* src,
                                             uint8_t* dst);
NALVO_EXPORT void _yuv420_to_rgba8888_709_tps(int32_t width, int32_t height, const uint8_t* src,
                                              uint8_t* dst);
NALVO_EXPORT void _yuv420_to_rgba8888_709_tp(YuvToRgbBand* band);

NALVO_EXPORT void _yuv420_to_bgra8888_sg(int32_t width, int32_t height, const uint8_t* src,
                                         uint8_t* dst);
NALVO_EXPORT void _yuv420_to_bgra8888_tps(int32_t width, int32_t height, const uint8_t* src,
                                          uint8_t* dst);
NALVO_EXPORT void _yuv420_to_bgra8888_tp(YuvToRgbBand* band);

NALVO_EXPORT void _y_uv_nv12_to_rgba8888_sg(int32_t width, int32_t height, const uint8_t* srcY,
                                            const uint8_t* srcUV, uint8_t* dst);
NALVO_EXPORT void _y_uv_nv12_to_rgba8888_tps(int32_t width, int32_t height, const uint8_t* srcY,
                                             const uint8_t* srcUV, uint8_t* dst);

NALVO_EXPORT void _y_uv_nv21_to_rgba8888_sg(int32_t width, int32_t height, const uint8_t* srcY,
                                            const uint8_t* srcUV, uint8_t* dst);
NALVO_EXPORT void _y_uv_nv21_to_rgba8888_tps(int32_t width, int32_t height, const uint8_t* srcY,
                                             const uint8_t* srcUV, uint8_t* dst);

// The row kernels, which round each term.

// Converts `rows` rows: planes[0], [1] and [2] list the Y, U and V row of each, from index `row`
// on.
NALVO_EXPORT void _yuv420_to_rgba8888_neon(int32_t width, YuvRowTables planes, int32_t row,
                                           uint8_t* const* out, int32_t rows);
NALVO_EXPORT void _yuv420_to_rgba8888_709_neon(int32_t width, YuvRowTables planes, int32_t row,
                                               uint8_t* const* out, int32_t rows);
NALVO_EXPORT void _yuv420_to_bgra8888_neon(int32_t width, YuvRowTables planes, int32_t row,
                                           uint8_t* const* out, int32_t rows);

// Converts the Y row *rows[0] with the chroma pairs *rows[1] into out[0].
NALVO_EXPORT void _nv21_to_rgba8888_row_neon(int32_t width, YuvRowTables rows, uint8_t* const* out);
NALVO_EXPORT void _nv21_to_rgba8888_709_row_neon(int32_t width, YuvRowTables rows,
                                                 uint8_t* const* out);

// The same, and also the Y row *rows[3] into out[1].
NALVO_EXPORT void _nv21_to_rgba8888_2rows_neon(int32_t width, YuvRowTables rows,
                                               uint8_t* const* out);
NALVO_EXPORT void _nv21_to_rgba8888_709_2rows_neon(int32_t width, YuvRowTables rows,
                                                   uint8_t* const* out);
