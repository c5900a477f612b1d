// The fields of CPNalvoDngExif as a list, for code that treats them all alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "nalvo/dng/metadata.h"

namespace nalvo::dng {

struct NalvoDngExif;

struct ExifField {
  // Number and Flag are uint32_t, Text is zero-terminated, and Bytes are `size` plain bytes.
  enum class Kind : uint8_t { Text, Number, Flag, Bytes };

  const char* name;
  Kind kind;
  size_t offset;
  size_t size;
  void (*fill)(CPNalvoDngExif& record, const NalvoDngExif& exif);
};

// In the record's order.
std::span<const ExifField> exifFields();

// Fills every field.
void convertExifClass2Struct(CPNalvoDngExif& record, const NalvoDngExif& exif);

}  // namespace nalvo::dng
