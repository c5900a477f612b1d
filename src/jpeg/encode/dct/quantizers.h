// Quantisation tables for a quality, and the reciprocals with which blocks are divided by them.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

// Clamps the encoder's quality (0 to 1, above 100 to 100) and builds tables 0 and 1.
NALVO_EXPORT int __ruv_jpeg_enc_set_quality(JEInfo* encoder);

// Scales the 64 `base` quantisers, which stand for quality 50, into table `number`.
NALVO_EXPORT int __ruv_jpeg_enc_set_quant_table(JEInfo* encoder, const uint8_t* base,
                                                uint32_t number);

// Fills one position of an EncDivisors for a divisor of 8 or more. `entry` is that position's
// reciprocal; its correction, scale and shift follow at steps of 64 values.
NALVO_EXPORT void compute_reciprocal(uint16_t divisor, uint16_t* entry);

}  // namespace nalvo::encode
