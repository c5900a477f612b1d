// The exported inner stages of the conversions that only move bits. Each band task has its own
// form of `csc_arg`.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "transform/color/converter.h"

struct PairSwapBand {
  int32_t pairs;
  uint8_t* destination;
  const uint8_t* source;
};

struct InterleaveBand {
  int32_t pairs;
  uint8_t* destination;
  const uint8_t* first;  // the plane whose byte comes first in each pair
  const uint8_t* second;
};

struct Rgb565Band {
  int32_t width;
  int32_t rows;
  uint8_t* destination;
  const uint8_t* source;
};

NALVO_EXPORT void _swap_uv(PairSwapBand* band);
NALVO_EXPORT void _interleave_uv(InterleaveBand* band);
NALVO_EXPORT void _rgba8888_to_rgb565_tp(Rgb565Band* band);

// The whole-image bodies and band splitters.
NALVO_EXPORT ConverterFn _yuv_nv_reverse_sg, _yuv_nv_reverse_tps;
NALVO_EXPORT ConverterFn _yuv420_to_nv12_sg, _yuv420_to_nv12_tps;
NALVO_EXPORT ConverterFn _yuv420_to_nv21_sg, _yuv420_to_nv21_tps;
NALVO_EXPORT ConverterFn _rgba8888_to_rgb565_sg, _rgba8888_to_rgb565_tps;
