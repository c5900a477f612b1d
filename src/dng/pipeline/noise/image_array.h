// A single plane of numbers, as the noise filters take them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace nalvo::dng {

// Any other value counts as one byte.
enum class ElementType : int32_t { Uint8 = 1, Uint16 = 2, Uint32 = 3, Float = 4, Double = 5 };

// Rows follow without a gap. Conversions truncate and stop at the ends of the type's range.
class NalvoDngImageArray {
 public:
  // Owns its elements, which start at 0.
  NalvoDngImageArray(int32_t width, int32_t height, ElementType type);
  // Borrows them.
  NalvoDngImageArray(void* buffer, int32_t width, int32_t height, ElementType type)
      : borrowed_(buffer), width_(width), height_(height), type_(type) {}

  static size_t getPixelSize(ElementType type);
  // Converted copies of a buffer.
  static NalvoDngImageArray getDoubleImageArray(const void* buffer, int32_t width, int32_t height,
                                                ElementType type);
  static NalvoDngImageArray getByteImageArray(const void* buffer, int32_t width, int32_t height,
                                              ElementType type);
  // Copies an array of bytes out; a buffer of another type is left alone.
  void convertBufferFromByte(void* buffer, ElementType type) const;
  // Writes an array of doubles out in any type.
  void convertBufferFromDouble(void* buffer, ElementType type) const;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  ElementType type() const { return type_; }
  size_t count() const { return static_cast<size_t>(width_) * height_; }
  template <typename Element = void>
  Element* data() {
    return static_cast<Element*>(borrowed_ != nullptr ? borrowed_ : owned_.data());
  }
  template <typename Element = void>
  const Element* data() const {
    return static_cast<const Element*>(borrowed_ != nullptr ? borrowed_ : owned_.data());
  }

  // Both are measured at the first call of either. The minimum is at most 10,000,000, and the
  // maximum is not negative.
  double getMinValue() const { return extremes().first; }
  double getMaxValue() const { return extremes().second; }

 private:
  const std::pair<double, double>& extremes() const;

  std::vector<uint8_t> owned_;
  void* borrowed_ = nullptr;
  int32_t width_;
  int32_t height_;
  ElementType type_;
  mutable std::optional<std::pair<double, double>> extremes_;
};

}  // namespace nalvo::dng
