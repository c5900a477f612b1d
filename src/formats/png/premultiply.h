// Multiplies colours by their alpha.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nalvo::formats::png {

// In place, for 4-byte pixels whose alpha is last. Each product is divided by 255 and rounded.
void premultiply(uint8_t* pixels, size_t count);

}  // namespace nalvo::formats::png
