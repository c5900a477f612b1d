// Copying rectangles of bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nalvo::jni {

struct ByteRect {
  size_t x, y, width, height;  // x and width in bytes
};

// Copies a rectangle of a plane into packed rows, and returns where they end.
uint8_t* packRows(const uint8_t* plane, size_t stride, ByteRect rect, uint8_t* destination);

}  // namespace nalvo::jni
