// A bounded view of TIFF data in either byte order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/bytes.h"

namespace nalvo {

enum class TiffType : uint16_t {
  Byte = 1,
  Ascii,
  Short,
  Long,
  Rational,
  SignedByte,
  Undefined,
  SignedShort,
  SignedLong,
  SignedRational,
  Float,
  Double,
};

// Bytes a value; 0 for an unknown type.
constexpr uint32_t tiffTypeSize(TiffType type) {
  constexpr uint8_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type <= TiffType::Double ? kSizes[static_cast<size_t>(type)] : 0;
}

constexpr uint32_t kTiffHeaderSize = 8;
constexpr uint16_t kTiffMagic = 42;
constexpr uint32_t kIfdCountSize = 2;
constexpr uint32_t kIfdEntrySize = 12;  // tag, type, count, value or offset
constexpr uint32_t kIfdValueOffset = 8;

// Reads outside the data give 0.
class TiffView {
 public:
  TiffView(std::span<const uint8_t> bytes, bool littleEndian)
      : bytes_(bytes), littleEndian_(littleEndian) {}

  // Takes the byte order from a leading "II" or "MM".
  static std::optional<TiffView> fromHeader(std::span<const uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[0] != bytes[1] || (bytes[0] != 'I' && bytes[0] != 'M')) {
      return std::nullopt;
    }
    return TiffView(bytes, bytes[0] == 'I');
  }

  size_t size() const { return bytes_.size(); }
  bool littleEndian() const { return littleEndian_; }
  bool holds(uint64_t offset, uint64_t count) const {
    return offset <= size() && count <= size() - offset;
  }

  // Empty unless all of it is there.
  std::span<const uint8_t> bytes(uint64_t offset, uint64_t count) const {
    return holds(offset, count) ? bytes_.subspan(offset, count) : std::span<const uint8_t>();
  }

  uint8_t u8(uint64_t offset) const { return holds(offset, 1) ? bytes_[offset] : 0; }

  uint16_t u16(uint64_t offset) const {
    if (!holds(offset, 2)) return 0;
    return littleEndian_ ? loadLe16(&bytes_[offset]) : loadBe16(&bytes_[offset]);
  }

  uint32_t u32(uint64_t offset) const {
    if (!holds(offset, 4)) return 0;
    return littleEndian_ ? loadLe32(&bytes_[offset]) : loadBe32(&bytes_[offset]);
  }

  bool hasMagic() const { return u16(2) == kTiffMagic; }
  uint32_t firstIfdOffset() const { return u32(4); }

 private:
  std::span<const uint8_t> bytes_;
  bool littleEndian_;
};

}  // namespace nalvo
