// The field types of TIFF and their sizes.
#pragma once

#include <cstdint>

namespace nalvo::dng {

// A file may hold any 16-bit value here; those without a name have size 0.
enum class TagType : uint32_t {
  None = 0,
  Byte = 1,
  Ascii = 2,
  Short = 3,
  Long = 4,
  Rational = 5,
  SByte = 6,
  Undefined = 7,
  SShort = 8,
  SLong = 9,
  SRational = 10,
  Float = 11,
  Double = 12,
  Ifd = 13,
  Unicode = 14,
  Complex = 15,
};

constexpr uint32_t TagTypeSize(TagType type) {
  constexpr uint8_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 2, 8};
  return type <= TagType::Complex ? kSizes[static_cast<uint32_t>(type)] : 0;
}

// Where the values of a field lie in the source. Models keep this for fields that are read later.
struct FieldLocation {
  TagType type = TagType::None;
  uint32_t count = 0;
  uint64_t position = 0;

  constexpr uint64_t byteSize() const { return uint64_t{TagTypeSize(type)} * count; }
};

}  // namespace nalvo::dng
