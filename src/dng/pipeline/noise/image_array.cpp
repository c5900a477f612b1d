// Conversions between the element types of an image array.
#include "dng/pipeline/noise/image_array.h"

#include <algorithm>
#include <type_traits>

#include "dng/base/rounding.h"

namespace nalvo::dng {
namespace {

// Turns an element type known only at run time into a C++ type, and builds the conversions on
// that. The dispatcher calls a visitor with a zero of the matching type, so sizing, converting and
// measuring are each written once as a template. Conversions into an array fill a new one that
// owns its elements; conversions out write to the caller's buffer.
template <typename Visit>
decltype(auto) withElementType(ElementType type, Visit visit) {
  switch (type) {
    case ElementType::Uint16:
      return visit(uint16_t{});
    case ElementType::Uint32:
      return visit(uint32_t{});
    case ElementType::Float:
      return visit(float{});
    case ElementType::Double:
      return visit(double{});
    default:
      return visit(uint8_t{});
  }
}

template <typename From, typename To>
void convertElements(const From* from, size_t count, To* to) {
  // Integer targets go through saturate: 300.0 becomes 255 as a byte, where a plain cast from
  // floating point would be undefined.
  std::transform(from, from + count, to, [](From value) {
    if constexpr (std::is_floating_point_v<To> || std::is_same_v<From, To>) {
      return static_cast<To>(value);
    } else {
      return saturate<To>(value);
    }
  });
}

// `To` must be the element type that `array` was made with, since data() casts without a check.
template <typename To>
NalvoDngImageArray filledFrom(const void* buffer, ElementType type, NalvoDngImageArray array) {
  withElementType(type, [&]<typename From>(From) {
    convertElements(static_cast<const From*>(buffer), array.count(), array.data<To>());
  });
  return array;
}

}  // namespace

NalvoDngImageArray::NalvoDngImageArray(int32_t width, int32_t height, ElementType type)
    : width_(width), height_(height), type_(type) {
  // Sized in the body because count() reads width_ and height_, which are declared after owned_
  // and initialized later than it.
  owned_.resize(count() * getPixelSize(type));
}

size_t NalvoDngImageArray::getPixelSize(ElementType type) {
  return withElementType(type, [](auto element) { return sizeof(element); });
}

NalvoDngImageArray NalvoDngImageArray::getDoubleImageArray(const void* buffer, int32_t width,
                                                           int32_t height, ElementType type) {
  return filledFrom<double>(buffer, type, {width, height, ElementType::Double});
}

NalvoDngImageArray NalvoDngImageArray::getByteImageArray(const void* buffer, int32_t width,
                                                         int32_t height, ElementType type) {
  return filledFrom<uint8_t>(buffer, type, {width, height, ElementType::Uint8});
}

void NalvoDngImageArray::convertBufferFromByte(void* buffer, ElementType type) const {
  if (type != ElementType::Uint8) return;
  std::copy_n(data<uint8_t>(), count(), static_cast<uint8_t*>(buffer));
}

// The array itself must hold doubles; `type` describes only the destination.
void NalvoDngImageArray::convertBufferFromDouble(void* buffer, ElementType type) const {
  withElementType(type, [&]<typename To>(To) {
    convertElements(data<double>(), count(), static_cast<To*>(buffer));
  });
}

const std::pair<double, double>& NalvoDngImageArray::extremes() const {
  constexpr double kHighestMinimum = 10000000.0;
  // The first result is kept, so elements written through data() after that no longer change it.
  if (extremes_) return *extremes_;
  // These starting values are also the answer for a plane without elements, whose minimum then
  // exceeds its maximum.
  double least = kHighestMinimum;
  double most = 0.0;
  withElementType(type_, [&]<typename Element>(Element) {
    const auto* elements = data<Element>();
    for (size_t i = 0; i < count(); ++i) {
      // A NaN compares false in both calls and is passed over.
      least = std::min<double>(least, elements[i]);
      most = std::max<double>(most, elements[i]);
    }
  });
  return extremes_.emplace(least, most);
}

}  // namespace nalvo::dng
