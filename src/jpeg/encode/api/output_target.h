// Where a one-call encode goes.
#pragma once

#include "nalvo/jpeg_encode.h"

namespace nalvo::encode {

// A file, or an output block.
struct OutputTarget {
  bool isFile;
  const char* path;
  uint8_t** block;
  int64_t* capacity;

  static OutputTarget file(const char* path) { return {true, path, nullptr, nullptr}; }
  static OutputTarget memory(uint8_t** block, int64_t* capacity) {
    return {false, nullptr, block, capacity};
  }

  // `error`, unless it is null, receives the encoder's error code.
  int encode(RawInfo picture, int32_t quality, int32_t* error = nullptr) const {
    const int result = isFile ? NALVODRUV_PEncodeJpegToFile(&picture, path, quality)
                              : NALVODRUV_PEncodeJpegToBuffer(&picture, block, capacity, quality);
    if (error != nullptr) *error = picture.error;
    return result;
  }
};

}  // namespace nalvo::encode
