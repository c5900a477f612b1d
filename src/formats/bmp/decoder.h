// The state of one BMP decode, and its making and release.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "formats/bmp/header.h"
#include "formats/common/geometry.h"
#include "formats/common/quarter_sampler.h"
#include "formats/common/row_source.h"

struct BMPDecInfo {
  IOHandle* io = nullptr;
  nalvo::ColorType colorType{};
  nalvo::formats::bmp::Header header;
  nalvo::Size output;  // before turning
  bool oneToOne = false;
  nalvo::formats::Placement placement;
  nalvo::formats::RowSource rows;          // not for run-length data
  nalvo::formats::QuarterSampler sampler;  // only when scaling such rows
};

// Reads the header and plans the decode into `out`. The record, or null on refusal, is also entered
// in the job's format slot.
NALVO_EXPORT BMPDecInfo* DRUVI_BMP_Initialize(DecInfo* job, uint32_t outWidth, uint32_t outHeight,
                                              void* out);
NALVO_EXPORT void DRUVI_BMP_DeleteDecInfo(BMPDecInfo* bmp);

// An exponent below 1 gives 1.
NALVO_EXPORT int32_t druv_pow(int32_t base, int32_t exponent);
