// Native buffers: blocks of the C heap that Java holds as numbers and frees with
// recycleNativeBuffer.
#pragma once

#include "bindings/api/image_source.h"

namespace nalvo::jni {

inline constexpr uint8_t kNeutralChroma = 128;

// A cleared block for an image: 2 or 4 bytes a pixel, as Java reckons, and never less than the
// layout takes. Empty for an empty size, an unknown color type, 2 GiB or more, or no memory.
Buffer<uint8_t> allocateNativeImage(ColorType type, Size size);

}  // namespace nalvo::jni
