// One resize and its place in a canvas, for the tests of the scalers.
#pragma once

#include <gtest/gtest.h>

#include "nalvo/transform.h"
#include "support/pictures.h"
#include "transform/test_planes.h"

namespace nalvo::test {

// An aggregate filled by position, so the member order is part of every case list in the tests.
// Four numbers describe a resize that fills its canvas.
struct ResizeCase {
  int sourceWidth, sourceHeight, width, height;
  // These defaults read members declared above them, which are already set by then. Moving them
  // ahead of width and height would read unset values.
  int canvasWidth = width, canvasHeight = height, x = 0, y = 0;
  int stride = sourceWidth;

  Bytes randomSource(uint32_t type) const {
    // Sized by the stride, so the row padding is random too and reading it by mistake is likely to
    // change the result.
    return randomBytes(imageBytes(type, stride, sourceHeight));
  }
  Bytes unwrittenCanvas(uint32_t type) const {
    return Bytes(imageBytes(type, canvasWidth, canvasHeight), kUnwritten);
  }

  // The request points into source and canvas, so both must outlive it and keep their size.
  TransformRequest request(uint32_t type, const Bytes& source, Bytes& canvas) const {
    const auto planes = planesOf(type, stride, sourceHeight);
    const auto plane = [&](size_t i) {
      // Planes the type does not have become null: the second and third for RGBA, the third for
      // NV21.
      return i < planes.size() ? &source[planes[i].offset] : nullptr;
    };
    return {plane(0),
            plane(1),
            plane(1),
            plane(2),
            sourceWidth,
            sourceHeight,
            stride,
            sourceHeight,
            type,
            canvas.data(),
            width,
            height,
            canvasWidth,
            canvasHeight,
            x,
            y,
            type,
            0,
            0};
  }

  testing::Message name(uint32_t type) const {
    return testing::Message() << "type " << type << ", " << sourceWidth << "x" << sourceHeight
                              << " to " << width << "x" << height << " at " << x << "," << y;
  }
};

}  // namespace nalvo::test
