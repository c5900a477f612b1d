// Decides the size, scale and addressing of a decode from the request and the frame alone.
#pragma once

#include <optional>

#include "core/dec_info.h"
#include "jpeg/state/frame.h"
#include "jpeg/state/output_plan.h"

namespace nalvo::jpeg {

struct OutputRequest {
  ColorType colorType = ColorType::Rgba8888;
  Size target;  // after rotation; a side of 0 follows from the image and the sample size
  uint32_t sampleSize = 0;
  Fit fit = Fit::Centered;
  Rotation rotation = Rotation::None;
  DecMode mode = DecMode::Normal;
  Size thumbnail;  // what DecMode::Thumbnail aims for when there is a sample size

  DecRegion region = {};   // in unrotated output pixels
  bool placeBand = false;  // the buffer is the whole target, not just the region
  bool fromRegionMap = false;
  bool bandByBand = false;
  bool largeSource = false;
};

// The frame must have a size.
OutputPlan planOutput(const OutputRequest& request, const Frame& frame);

// Whether a YCbCr image that is not enlarged takes the Fast converters.
bool favoursSpeed(DecMode mode, const OutputPlan& plan);

// Nothing for a buffer too large to exist.
std::optional<Addressing> planAddressing(const OutputRequest& request, const OutputPlan& plan);

}  // namespace nalvo::jpeg
