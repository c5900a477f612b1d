// Allocating and cutting images.
#include "dng/base/image.h"

#include <utility>

#include "core/memory.h"
#include "dng/base/buffer_size.h"

namespace nalvo::dng {
namespace {

// A side beyond the range of the type comes out negative, which ComputeBufferSize refuses.
NalvoDngPoint sizeOf(const NalvoDngRect& area) {
  return {static_cast<int32_t>(area.height()), static_cast<int32_t>(area.width())};
}

}  // namespace

NalvoDngImage::NalvoDngImage(const NalvoDngRect& bounds, uint32_t planes, PixelType pixelType) {
  if (bounds.isEmpty() || planes == 0 || pixelSizeOf(pixelType) == 0) {
    throwBadFormat("NalvoDngImage::NalvoDngImage");
  }
  const uint32_t size =
      ComputeBufferSize(pixelType, sizeOf(bounds), planes, PaddingType::RowsTo16Bytes);
  samples_ = std::make_unique_for_overwrite<uint8_t[]>(size);
  preferHugePages(samples_.get(), size);
  buffer_ = {bounds, 0, planes, pixelType, PlanarConfiguration::Interleaved, samples_.get(), size};
}

void NalvoDngImage::swapDngImage(NalvoDngImage& other) noexcept { std::swap(*this, other); }

void NalvoDngImage::doPutBuffer(const NalvoDngPixelBuffer& source) { putBuffer(source); }

NalvoDngImage NalvoDngImage::cut(const NalvoDngRect& area) const {
  NalvoDngImage part(area, planes(), pixelType());
  part.putBuffer(buffer_);
  const NalvoDngPoint size = sizeOf(area);
  part.buffer_.area = {0, 0, size.v, size.h};
  return part;
}

}  // namespace nalvo::dng
