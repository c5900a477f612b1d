// The vector kernels that take four-byte pixels to 4:2:0 YCbCr.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "jpeg/encode/state/tables.h"

namespace nalvo::encode {

// Converts `rowCount` rows of exactly `width` pixels. Row i goes to row `firstOutputRow` + i of the
// three outputs: Y, Cb and Cr.
NALVO_EXPORT void rgba8888_to_ycbcr_neon(uint32_t width, const uint8_t* const* inputRows,
                                         const SampleRows* outputs, uint32_t firstOutputRow,
                                         uint32_t rowCount);
NALVO_EXPORT void bgra8888_to_ycbcr_neon(uint32_t width, const uint8_t* const* inputRows,
                                         const SampleRows* outputs, uint32_t firstOutputRow,
                                         uint32_t rowCount);

// Averages 2 x 2 groups into `rowCount` rows of `widthInBlocks` blocks. Columns from `width` on are
// not read and count as copies of the last.
NALVO_EXPORT void h2v2_downsample_neon(uint32_t width, uint32_t maxV, uint32_t rowCount,
                                       uint32_t widthInBlocks, const uint8_t* const* inputRows,
                                       SampleRows outputRows);

// The scalar form, for input rows that are twice as long as the output rows; `width` is not read.
NALVO_EXPORT void h2v2_downsample(uint32_t width, uint32_t maxV, uint32_t rowCount,
                                  uint32_t widthInBlocks, const uint8_t* const* inputRows,
                                  SampleRows outputRows);

}  // namespace nalvo::encode
