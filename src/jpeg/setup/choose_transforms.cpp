// Which inverse DCT each component gets.
#include <algorithm>

#include "jpeg/reconstruct/idct.h"
#include "jpeg/setup/choose_stages.h"

namespace nalvo::jpeg {
namespace {

struct SizedIdct {
  Size size;
  IDctFunc ofWholeMcus;
  IDctFunc otherwise;
};

constexpr SizedIdct kOnePassIdcts[] = {
    {{1, 1}, DRUVJ_DoIdct_1x1, DRUVJ_DoIdct_1x1},
    {{1, 2}, DRUVJ_DoIdct_1x2, DRUVJ_DoIdct_1x2},
    {{2, 1}, DRUVJ_DoIdct_2x1, DRUVJ_DoIdct_2x1},
    {{2, 2}, DRUVJ_DoIdct_2x2, DRUVJ_DoIdct_2x2_t},
    {{2, 4}, DRUVJ_DoIdct_2x4, DRUVJ_DoIdct_2x4},
    {{4, 2}, DRUVJ_DoIdct_4x2, DRUVJ_DoIdct_4x2},
    {{4, 4}, DRUVJ_DoIdct_4x4, DRUVJ_DoIdct_4x4_t},
    {{4, 8}, DRUVJ_DoIdct_4x8, DRUVJ_DoIdct_4x8},
    {{8, 4}, DRUVJ_DoIdct_8x4, DRUVJ_DoIdct_8x4},
    {{8, 8}, DRUVJ_DoIdct_islow, DRUVJ_DoIdct_islow},
};

IDctFunc idctOfScale(const JpegInfo& jpeg) {
  const Scale scale = jpeg.output.plan.scale;
  const bool progressive = jpeg.frame.isProgressive();
  const bool accurate = !progressive && hasOption(*jpeg.job, NALVO_OPTION_HANDLE);
  switch (scale.index) {
    case Scale::kFull:
      return (accurate ? pIDctFuncIslow : pIDctFunc).back();
    case Scale::kHalf:
      return (accurate ? pIDctResizeFunc : pIDctResizeFunc2to1).back();
    case Scale::kQuarter:
      return pIDctResizeFunc4to1.back();
    default:
      return (scale.isThreeEighths() ? pIDctResizeFunc8to3 : pIDctResizeFunc8to1).back();
  }
}

// In one pass, a component that is halved along an axis gets blocks twice as long there.
IDctFunc idctOf(const JpegInfo& jpeg, uint32_t index) {
  if (!jpeg.output.plan.onePass) return idctOfScale(jpeg);
  const Frame& frame = jpeg.frame;
  const uint32_t side = jpeg.output.plan.scale.blockSide();
  const Size size{side * frame.maxH / frame.components[index].h,
                  side * frame.maxV / frame.components[index].v};
  const SizedIdct& sized = *std::ranges::find(kOnePassIdcts, size, &SizedIdct::size);
  if (frame.isProgressive() && index == 0 && size == Size{side, side}) return idctOfScale(jpeg);
  return frame.isWholeMcus() ? sized.ofWholeMcus : sized.otherwise;
}

}  // namespace

// A decoder that starts from the region map chooses as a whole decode does, so that a tile equals
// the crop of the whole picture at its scale.
void chooseTransforms(JpegInfo& jpeg) {
  const bool narrowChroma = hasOption(*jpeg.job, NALVO_OPTION_NARROW_CHROMA) &&
                            (jpeg.frame.isProgressive() || !jpeg.output.plan.onePass);
  for (uint32_t c = 0; c < jpeg.frame.componentCount; ++c) {
    ComponentTransform& transform = jpeg.output.transforms[c];
    installIdct(transform, idctOf(jpeg, c));
    transform.rangeLimit = (narrowChroma && c > 0 ? kNarrowChromaLimit : kRangeLimit).forIdct();
  }
}

}  // namespace nalvo::jpeg
