// Demosaics and shrinks in one pass, by averaging each colour over blocks of the mosaic.
#pragma once

#include <cstdint>

#include "dng/base/image.h"
#include "dng/pipeline/demosaic/mosaic_info.h"
#include "dng/pipeline/stage_context.h"

namespace nalvo::dng {

// The sizes of the two images decide the scale.
class NalvoDngFastInterpolator {
 public:
  // The mosaic's pattern must be usable.
  NalvoDngFastInterpolator(const NalvoDngMosaicInfo& mosaic, uint32_t sourcePlane);

  void interpolate(const StageContext& context, const NalvoDngImage& source,
                   NalvoDngImage& destination) const;
  void interpolate(const StageContext& context, const NalvoDngImage& source,
                   NalvoDngImage& destination, const NalvoDngRect& area) const;

 private:
  // `origin` is where the source lies in the whole mosaic.
  template <typename Sample>
  void averageBlock(const NalvoDngImage& source, NalvoDngPoint origin, const NalvoDngRect& block,
                    Sample* pixel) const;

  PatternSize repeat_;
  uint32_t colorPlanes_;
  uint32_t sourcePlane_;
  CfaPattern cellPlanes_{};
};

}  // namespace nalvo::dng
