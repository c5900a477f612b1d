// The cancel poll, and the place of a region's image at each stage.
#include "dng/pipeline/stage_context.h"

#include <algorithm>

#include "core/atomic.h"
#include "dng/base/rounding.h"

namespace nalvo::dng {
namespace {

bool asksToStop(const int32_t* flag) { return flag != nullptr && loadRelaxed(*flag) == kCancelled; }

// Scales a position, keeping room for an image of `side` pixels that starts there.
int32_t scaled(double position, double factor, uint32_t side = 0) {
  return std::min(roundToInt32(position * factor), INT32_MAX - static_cast<int32_t>(side));
}

}  // namespace

bool StageContext::isCancelled() const {
  return asksToStop(decoderCancel) || asksToStop(requestCancel);
}

Placement StageContext::placementOf(Stage stage, const NalvoDngRect& bounds) const {
  const NalvoDngRect& whole = stage == Stage::Raw ? rawBounds : activeArea;
  const bool holdsAll = readArea.height() == whole.height() && readArea.width() == whole.width();
  if (readArea.isEmpty() || holdsAll) return {{}, bounds};
  if (stage == Stage::Raw) {
    return {{readArea.top + activeArea.top, readArea.left + activeArea.left}, rawBounds};
  }

  // Demosaicing doubles a staggered mosaic and may shrink any.
  const double down = static_cast<double>(bounds.height()) / readArea.height();
  const double across = static_cast<double>(bounds.width()) / readArea.width();
  return {
      {scaled(readArea.top, down, bounds.height()), scaled(readArea.left, across, bounds.width())},
      {0, 0, scaled(whole.height(), down), scaled(whole.width(), across)}};
}

}  // namespace nalvo::dng
