// Pictures in each of the encoder's layouts, and its entry points as functions that return bytes.
#pragma once

#include <cstdlib>

#include "core/image_types.h"
#include "nalvo/jpeg_encode.h"
#include "support/files.h"
#include "support/pictures.h"

namespace nalvo::test {

inline constexpr int32_t kEncodableTypes[] = {
    NALVO_COLOR_RGB565, NALVO_COLOR_RGB888,   NALVO_COLOR_I420,     NALVO_COLOR_YUV_H2V1,
    NALVO_COLOR_GRAY,   NALVO_COLOR_RGBA8888, NALVO_COLOR_BGRA8888, NALVO_COLOR_YUV_H1V2,
    NALVO_COLOR_YUV444, NALVO_COLOR_YUYV,     NALVO_COLOR_NV21,     NALVO_COLOR_NV12};

inline size_t pictureSize(int32_t colorType, int32_t width, int32_t height) {
  return imageByteCount(static_cast<ColorType>(colorType), width, height).as().value();
}

// A RawInfo over its own pixels.
struct RawPicture : RawInfo {
  Bytes bytes;

  RawPicture(int32_t type, int32_t columns, int32_t rows, Bytes contents)
      : RawInfo{}, bytes(std::move(contents)) {
    width = columns;
    height = rows;
    colorType = type;
    pixels = bytes.data();
  }

  // Noise, in a block of exactly the picture's size.
  RawPicture(int32_t type, int32_t columns, int32_t rows)
      : RawPicture(type, columns, rows, randomBytes(pictureSize(type, columns, rows))) {}

  RawPicture(RawPicture&&) = default;
};

// An output block of exactly its capacity.
struct OutputBlock {
  uint8_t* data;
  int64_t size;

  explicit OutputBlock(int64_t capacity = 1)
      : data(capacity > 0 ? static_cast<uint8_t*>(std::malloc(capacity)) : nullptr),
        size(capacity) {}
  ~OutputBlock() { std::free(data); }
  OutputBlock(const OutputBlock&) = delete;
  OutputBlock& operator=(const OutputBlock&) = delete;

  Bytes bytes() const { return {data, data + size}; }
};

// What `encode(block, capacity)` leaves in a block that starts far too small; nothing if it fails.
template <typename Encode>
Bytes intoBlock(Encode encode) {
  OutputBlock block;
  return encode(&block.data, &block.size) ? block.bytes() : Bytes();
}

// The same for `encode(path)`.
template <typename Encode>
Bytes intoFile(Encode encode) {
  const TempFile file;
  return encode(file.c_str()) ? file.read() : Bytes();
}

// On one thread.
inline Bytes encodeJpeg(RawInfo raw, int32_t quality = 90) {
  return intoBlock([&](uint8_t** block, int64_t* capacity) {
    return NALVODRUV_EncodeJpegToBuffer(&raw, block, capacity, quality);
  });
}

inline Bytes encodeJpegInParallel(RawInfo raw, int32_t quality = 90) {
  return intoBlock([&](uint8_t** block, int64_t* capacity) {
    return NALVODRUV_PEncodeJpegToBuffer(&raw, block, capacity, quality);
  });
}

// A stream callback whose context is a Bytes.
inline int appendToBytes(void* context, const uint8_t* data, size_t length) {
  Bytes& bytes = *static_cast<Bytes*>(context);
  bytes.insert(bytes.end(), data, data + length);
  return 0;
}

// Another decoder's picture. It throws at the slightest warning.
inline Bytes decodeStrictly(ByteSpan jpeg, const std::string& switches = "") {
  return runTool("djpeg -strict -dct int -nosmooth " + switches, jpeg);
}

}  // namespace nalvo::test
