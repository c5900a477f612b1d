// The types of sample that an image can hold.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "dng/base/errors.h"
#include "dng/base/tag_type.h"

namespace nalvo::dng {

// The values are those of the matching TIFF field types.
enum class PixelType : uint32_t { Uint8 = 1, Uint16 = 3, Uint32 = 4, Undefined = 7, Float = 11 };

constexpr uint32_t pixelSizeOf(PixelType type) { return TagTypeSize(static_cast<TagType>(type)); }

// The sample value that stands for 1.0.
template <typename Sample>
inline constexpr double kSampleRange =
    std::is_floating_point_v<Sample> ? 1.0 : double{std::numeric_limits<Sample>::max()};

// Calls `visit` with a zero of the C++ type that the samples have.
template <typename Visit>
decltype(auto) withSampleType(PixelType type, Visit&& visit) {
  switch (type) {
    case PixelType::Uint8:
      return visit(uint8_t{});
    case PixelType::Uint16:
      return visit(uint16_t{});
    case PixelType::Uint32:
      return visit(uint32_t{});
    case PixelType::Float:
      return visit(float{});
    default:
      Throw_dng_error(DngErrorCode::Unknown);
  }
}

inline double sampleRangeOf(PixelType type) {
  return withSampleType(type, []<typename Sample>(Sample) { return kSampleRange<Sample>; });
}

}  // namespace nalvo::dng
