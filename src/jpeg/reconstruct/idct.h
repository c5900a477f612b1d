// The inverse DCTs that decodes use, and the tables from which the set-up picks them. Sizes in the
// names are width by height.
#pragma once

#include <array>
#include <cstdint>

#include "core/export.h"
#include "jpeg/state/block.h"

namespace nalvo::jpeg {

// 16-bit multipliers. These saturate and do not read the range-limit table.
NALVO_EXPORT IDct DRUVJ_DoIdct_islow;
NALVO_EXPORT IDct DRUVJ_DoIdct_4x4_Prog;
NALVO_EXPORT IDct DRUVJ_DoIdct_2x2_Prog;

// 32-bit multipliers; only as many of the top-left coefficients are read as samples are written.
NALVO_EXPORT IDct DRUVJ_DoIdct_4x4;
NALVO_EXPORT IDct DRUVJ_DoIdct_2x2;
NALVO_EXPORT IDct DRUVJ_DoIdct_1x1;

// The same with 16-bit multipliers.
NALVO_EXPORT IDct DRUVJ_DoIdct_8x4;
NALVO_EXPORT IDct DRUVJ_DoIdct_4x8;
NALVO_EXPORT IDct DRUVJ_DoIdct_4x2;
NALVO_EXPORT IDct DRUVJ_DoIdct_2x4;
NALVO_EXPORT IDct DRUVJ_DoIdct_2x1;
NALVO_EXPORT IDct DRUVJ_DoIdct_1x2;

// 32-bit multipliers; each sample is the mean of those that the full transform would give.
NALVO_EXPORT IDct DRUVJ_DoIdct_4x4_t;
NALVO_EXPORT IDct DRUVJ_DoIdct_2x2_t;

// 3 x 3 samples. Its 32-bit multipliers carry the AAN factors with 12 fraction bits.
NALVO_EXPORT IDct DRUVJ_DoIdct_8to3;

// Makes `transform` apply one of the functions above to runs of blocks.
void installIdct(ComponentTransform& transform, IDctFunc idct);

// The last slot of a table is the one that serves a whole block.
inline constexpr size_t kFullScaleSlots = 29;
inline constexpr size_t kReducedSlots = 7;
using FullScaleIdcts = std::array<IDctFunc, kFullScaleSlots>;
using ReducedIdcts = std::array<IDctFunc, kReducedSlots>;

extern const FullScaleIdcts pIDctFunc;
extern const FullScaleIdcts pIDctFuncIslow;
extern const ReducedIdcts pIDctResizeFunc;
extern const ReducedIdcts pIDctResizeFunc2to1;
extern const ReducedIdcts pIDctResizeFunc4to1;
extern const ReducedIdcts pIDctResizeFunc8to1;
extern const ReducedIdcts pIDctResizeFunc8to3;

// By scale index. No decode picks from it: a tile of a progressive image takes the transforms of
// the whole picture at its scale, so that it equals the crop of that picture.
extern const std::array<IDctFunc, 4> pIDctProgFunc;

NALVO_EXPORT IDctFunc DRUVJ_GetDctMethod8to1();
NALVO_EXPORT IDctFunc DRUVJ_GetDctMethod4to1();
NALVO_EXPORT IDctFunc DRUVJ_GetDctMethod2to1();
NALVO_EXPORT IDctFunc DRUVJ_GetDctMethod8to3();  // always null
NALVO_EXPORT int32_t DRUVJ_GetDctMethodIndex(int32_t index);
NALVO_EXPORT int32_t DRUVJ_GetDctMethodIndexFirst();

}  // namespace nalvo::jpeg
