// The demosaic at full resolution.
#pragma once

#include <cstdint>
#include <vector>

#include "core/export.h"
#include "dng/base/image.h"
#include "dng/pipeline/demosaic/bilinear_pattern.h"
#include "dng/pipeline/stage_context.h"

namespace nalvo::dng {

// Keeps a precalculated pattern for each colour of a mosaic, with which its const `interpolate`
// methods fill a whole destination or just one area of it.
class NalvoDngBilinearInterpolator {
 public:
  NALVO_API NalvoDngBilinearInterpolator(const NalvoDngMosaicInfo& mosaic, uint32_t sourcePlane);

  void interpolate(const StageContext& context, const NalvoDngImage& source,
                   NalvoDngImage& destination) const;
  void interpolate(const StageContext& context, const NalvoDngImage& source,
                   NalvoDngImage& destination, const NalvoDngRect& area) const;

 private:
  // One for each colour.
  std::vector<NalvoDngBilinearPattern> patterns_;
  // The plane of the source that holds the mosaic; every colour is read from this one.
  uint32_t sourcePlane_;
};

}  // namespace nalvo::dng
