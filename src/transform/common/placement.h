// Where a resized image lies in its canvas.
#pragma once

#include <algorithm>

#include "nalvo/transform/request.h"
#include "transform/common/planes.h"

namespace nalvo::transform {

struct Placement {
  Extent canvas;
  int x = 0;
  int y = 0;

  // The placement that a request asks for; without one the image is its own canvas.
  static Placement of(const TransformRequest* request, Extent resized) {
    if (request == nullptr) return {resized};
    return {{request->canvasWidth, request->canvasHeight}, request->offsetX, request->offsetY};
  }

  // An offset on the far edge counts as inside, though nothing of the image shows.
  bool isInside() const { return x >= 0 && y >= 0 && x <= canvas.width && y <= canvas.height; }

  // The part of the image that the canvas shows. The placement must be inside.
  Extent visiblePart(Extent resized) const {
    return {std::min(resized.width, canvas.width - x), std::min(resized.height, canvas.height - y)};
  }
};

// Pixels from one source row to the next.
inline int sourceStrideOf(const TransformRequest* request, int sourceWidth) {
  return request != nullptr && request->sourceStride >= 1 ? request->sourceStride : sourceWidth;
}

}  // namespace nalvo::transform
