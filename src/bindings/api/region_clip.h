// Decoding a rectangle that may overhang its image: the part inside goes to its place in the
// output.
#pragma once

#include <cstdint>

#include "bindings/api/image_source.h"
#include "nalvo/npng.h"

namespace nalvo::api {

inline constexpr Logger kRegionLog{"NxBitmapRegionDecoder", LogPriority::Info, "[%s:%d]\n"};

// Wide enough that no sum of a caller's 32-bit values wraps.
struct Rect {
  int64_t x, y, width, height;

  bool operator==(const Rect&) const = default;
  bool empty() const { return width < 1 || height < 1; }
};

enum class ClipResult { Decoded, Failed, NoMemory };

// `config` is a NALVO_REGION_* layout. See nalvo/region.h for the units of each rectangle.
ClipResult decodeClippedJpeg(DecInfo& job, void* pixels, Rect rect, uint32_t config,
                             int32_t sampleSize);
ClipResult decodeClippedPng(TileIndexHandle& index, void* pixels, Rect rect, uint32_t config,
                            int32_t sampleSize);

// The bytes of an image, invalid from 2 GiB on: no decoder or transform takes more.
CheckedSize regionByteCount(ColorType type, int64_t width, int64_t height);

}  // namespace nalvo::api
