// From 8 x 8 samples to quantised coefficients: level shift, forward DCT and division.
//
// The DCT is the Loeffler-Ligtenberg-Moschytz factorisation in 13-bit fixed point. Its results are
// eight times the orthonormal coefficients. The vector and scalar forms agree bit for bit.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "jpeg/encode/state/tables.h"

namespace nalvo::encode {

// A run of neighbouring blocks within a component's sample rows.
struct EncDctJob {
  uint32_t row;
  uint32_t column;  // moves on past the run
  uint32_t blockCount;
  int16_t* workspace;  // may be null: the run stays in registers
};

// All three steps for a run of blocks, as many at a time as a vector holds.
NALVO_EXPORT void __ruv_jpeg_enc_do_forward_dct(const EncDivisors* divisors,
                                                const uint8_t* const* rows, Block* output,
                                                EncDctJob* job);

// The steps one by one, on a workspace of 64 values in natural order.
NALVO_EXPORT void convsamp_neon(const uint8_t* const* rows, uint32_t column, int16_t* workspace);
NALVO_EXPORT void njpeg_fdct_islow_neon(int16_t* workspace);
NALVO_EXPORT void quantize_neon(int16_t* output, const EncDivisors* divisors,
                                const int16_t* workspace);

// Their scalar forms.
NALVO_EXPORT void convsamp(const uint8_t* const* rows, uint32_t column, int16_t* workspace);
NALVO_EXPORT void njpeg_fdct_islow(int16_t* workspace);
NALVO_EXPORT void quantize(int16_t* output, const EncDivisors* divisors, const int16_t* workspace);

// The Arai-Agui-Nakajima DCT in 8-bit fixed point. Each result still carries its own scale factor,
// which the encoder's divisors do not remove.
NALVO_EXPORT void njpeg_fdct_ifast(int32_t* workspace);

}  // namespace nalvo::encode
