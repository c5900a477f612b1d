// What the encoder knows of each color type: its sampling, where its planes lie and who reads them.
#pragma once

#include <cstdint>

#include "core/image_types.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

enum class Arrangement : uint8_t {
  Packed,         // whole pixels, rows without padding
  PackedStrided,  // whole pixels, rows a stride in pixels apart
  Planar,
  Yuyv,
  LumaThenCbCr,
  LumaThenCrCb,
};

struct InputLayout {
  ColorType type;
  Arrangement arrangement;
  uint8_t bytesPerPixel;  // of the packed arrangements, else 0
  uint8_t componentCount;
  uint8_t lumaH;  // sampling factors; those of chroma are 1
  uint8_t lumaV;
  bool takesSeparatePlanes;
  int (*reader)(JEInfo* encoder);  // null for a type that a RawInfo can hold but not encode
};

// Null for an unknown color type.
const InputLayout* findLayout(int32_t colorType);

// The record of a picture in one buffer, which the encoder only reads.
RawInfo describePicture(const uint8_t* pixels, int32_t width, int32_t height, int32_t colorType);

// Whether every pointer that the record's color type reads is set.
bool hasPixels(const RawInfo& raw);

// The strides of a picture or band and, if it has pixels, the position of its first row.
EncSource placePlanes(const RawInfo& raw, const InputLayout& layout);

// The record of `rows` rows of a picture, from `firstRow` on, which is a multiple of 16.
RawInfo describeBand(const RawInfo& picture, const InputLayout& layout, int32_t firstRow,
                     int32_t rows);

}  // namespace nalvo::encode
