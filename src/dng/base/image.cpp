// Allocating and cutting images.
#include "dng/base/image.h"

#include <utility>

#include "dng/base/buffer_size.h"

namespace nalvo::dng {
namespace {

// A side beyond the range of the type comes out negative, which ComputeBufferSize refuses.
NalvoDngPoint sizeOf(const NalvoDngRect& area) {
  return {static_cast<int32_t>(area.height()), static_cast<int32_t>(area.width())};
}

}  // namespace

NalvoDngImage::NalvoDngImage(const NalvoDngRect& bounds, uint32_t planes, PixelType pixelType,
                             std::shared_ptr<SamplePool> pool)
    : pool_(std::move(pool)) {
  // This check comes before any memory is taken, so an image that exists has at least one row,
  // column and plane.
  if (bounds.isEmpty() || planes == 0 || pixelSizeOf(pixelType) == 0) {
    throwBadFormat("NalvoDngImage::NalvoDngImage");
  }
  const uint32_t size =
      ComputeBufferSize(pixelType, sizeOf(bounds), planes, PaddingType::RowsTo16Bytes);
  samples_ = pool_ ? pool_->take(size) : SamplePool::allocate(size);
  buffer_ = {bounds, 0, planes, pixelType, PlanarConfiguration::Interleaved, samples_.bytes.get(),
             size};
}

NalvoDngImage::~NalvoDngImage() {
  // Moving from an image leaves its pool pointer null, so the emptied image returns nothing and a
  // block goes back once, from its last holder.
  if (pool_) pool_->keep(std::move(samples_));
}

void NalvoDngImage::swapDngImage(NalvoDngImage& other) noexcept { std::swap(*this, other); }

void NalvoDngImage::doPutBuffer(const NalvoDngPixelBuffer& source) { putBuffer(source); }

NalvoDngImage NalvoDngImage::cut(const NalvoDngRect& area) const {
  NalvoDngImage part(area, planes(), pixelType(), pool_);
  // The part first keeps the coordinates of the source, because putBuffer matches samples by
  // position. Moving the corner to (0, 0) before the copy would fetch the wrong region. For rows
  // 10 to 14 and columns 20 to 26, the area ends as {0, 0, 4, 6}.
  part.putBuffer(buffer_);
  const NalvoDngPoint size = sizeOf(area);
  part.buffer_.area = {0, 0, size.v, size.h};
  return part;
}

}  // namespace nalvo::dng
