// The four resize modes that callers choose between before an encode.
#pragma once

#include <cstdint>

#include "bindings/api/image_source.h"
#include "nalvo/compress.h"

namespace nalvo::api {

enum class ResizeMode : uint32_t {
  Bilinear = NALVO_RESIZE_BILINEAR,
  BilinearInSteps = NALVO_RESIZE_BILINEAR_STEPS,
  Area = NALVO_RESIZE_AREA,
  Lanczos = NALVO_RESIZE_LANCZOS,
};

constexpr bool isBilinear(ResizeMode mode) { return mode <= ResizeMode::BilinearInSteps; }

// Resizes a packed image into `target`, which holds `to` in the same color type. False for an
// unknown mode, for a color type that the mode does not know, and when memory runs out.
bool resize(ResizeMode mode, ColorType type, const uint8_t* source, Size from, uint8_t* target,
            Size to);

}  // namespace nalvo::api
