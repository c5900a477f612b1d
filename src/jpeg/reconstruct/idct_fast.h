// The fast (AAN) inverse DCTs. Their multipliers are 32-bit: the quantisation value times the AAN
// factors of its row and column, with 12 fraction bits.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "jpeg/state/block.h"

namespace nalvo::jpeg {

// 8 x 8 samples from all coefficients.
NALVO_EXPORT IDct DRUVJ_DoIdct;
NALVO_EXPORT IDct DRUVJ_DoIdctDither;

// 8 x 8 samples from the top-left coefficients, columns by rows.
NALVO_EXPORT IDct DRUVJ_DoIdct1By1;
NALVO_EXPORT IDct DRUVJ_DoIdct1By2;
NALVO_EXPORT IDct DRUVJ_DoIdct2By1;
NALVO_EXPORT IDct DRUVJ_DoIdct2By2;
NALVO_EXPORT IDct DRUVJ_DoIdct2By2All;
NALVO_EXPORT IDct DRUVJ_DoIdct3By3;
NALVO_EXPORT IDct DRUVJ_DoIdct4By4;
NALVO_EXPORT IDct DRUVJ_DoIdct5By5;
NALVO_EXPORT IDct DRUVJ_DoIdct6By6;
NALVO_EXPORT IDct DRUVJ_DoIdct7By7;

// 4 x 4 samples.
NALVO_EXPORT IDct DRUVJ_DoIdct_2to1;
NALVO_EXPORT IDct DRUVJ_DoIdct1x1For4x4;
NALVO_EXPORT IDct DRUVJ_DoIdct1x2For4x4;
NALVO_EXPORT IDct DRUVJ_DoIdct2x1For4x4;
NALVO_EXPORT IDct DRUVJ_DoIdct2x2For4x4;
NALVO_EXPORT IDct DRUVJ_DoIdct2x2AllFor4x4;
NALVO_EXPORT IDct DRUVJ_DoIdct3x3For4x4;

// 2 x 2 samples, the first row of those, and one sample.
NALVO_EXPORT IDct DRUVJ_DoProgIdct_4to1;
NALVO_EXPORT IDct DRUVJ_DoIdct_4to1_CBCR;
NALVO_EXPORT IDct DRUVJ_DoIdct1x1;
NALVO_EXPORT IDct DRUVJ_DoIdct_8to1;

// The vector kernels for 8 x 8, 4 x 4 and 2 x 2 samples. Unlike the rest, they take the 16-bit
// multipliers that idct_kernels.h describes.
NALVO_EXPORT IDct DRUVJ_DoIdct8By8;
NALVO_EXPORT IDct DRUVJ_DoIdct4x4For4x4;
NALVO_EXPORT IDct DRUVJ_DoIdct_4to1;

// The floor of log2 n; -1 for 0.
NALVO_EXPORT int32_t DRUVJ_LOGN(int32_t n);

}  // namespace nalvo::jpeg
