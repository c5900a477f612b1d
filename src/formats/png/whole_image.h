// The decode of a whole PNG from a file that its caller opened.
#pragma once

#include <cstdint>
#include <cstdio>

namespace nalvo::formats::png {

// decodeNPNG over a file that is open already, which it takes whether or not it decodes: so it
// reads the file that its caller looked at, whatever the name leads to by now.
int decodePngFile(FILE* file, void* out, uint32_t outWidth, uint32_t outHeight, uint32_t sample,
                  uint32_t colorType);

}  // namespace nalvo::formats::png
