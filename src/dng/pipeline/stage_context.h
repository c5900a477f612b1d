// What the stages need to know of the decode that runs them: whether to stop, and where they are.
#pragma once

#include <cstdint>

#include "dng/base/geometry.h"

namespace nalvo::dng {

// An image is raw as stored, then linear and cut to the active area, then one plane per colour.
enum class Stage : uint32_t { None = 0, Raw = 1, Linear = 2, Demosaiced = 3 };

// Files give every position for the whole image, but a region decode holds only a part of it.
struct Placement {
  // Where the corner of the image at hand lies in the whole image of its stage.
  NalvoDngPoint origin;
  NalvoDngRect whole;

  NalvoDngRect toWhole(const NalvoDngRect& local) const {
    return {local.top + origin.v, local.left + origin.h, local.bottom + origin.v,
            local.right + origin.h};
  }
};

// The only value of a cancel flag that stops a decode.
inline constexpr int32_t kCancelled = 1;

// A default context is a whole-image decode that nobody can cancel.
struct StageContext {
  // Safe on any thread.
  bool isCancelled() const;

  // `bounds` are those of the stage's image.
  Placement placementOf(Stage stage, const NalvoDngRect& bounds) const;
  // The corner of a region's read area within the active area; (0, 0) for a whole image.
  NalvoDngPoint regionOrigin() const {
    return readArea.isEmpty() ? NalvoDngPoint{} : NalvoDngPoint{readArea.top, readArea.left};
  }

  // Another thread stores kCancelled into either flag to stop the decode. Either may be null.
  const int32_t* decoderCancel = nullptr;
  const int32_t* requestCancel = nullptr;

  // The part of the active area that a region decode holds, counted from that area's corner. It is
  // empty for a whole image, and the two rectangles below are then not read.
  NalvoDngRect readArea{};
  // The active area and the stored image, as the file gives them.
  NalvoDngRect activeArea{};
  NalvoDngRect rawBounds{};
};

}  // namespace nalvo::dng
