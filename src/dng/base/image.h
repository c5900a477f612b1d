// The image that holds each stage of the pipeline.
#pragma once

#include <cstdint>
#include <memory>

#include "core/export.h"
#include "dng/base/geometry.h"
#include "dng/base/pixel_buffer.h"
#include "dng/base/sample_pool.h"

namespace nalvo::dng {

// Owns its samples. The planes of a pixel lie side by side, and rows follow without a gap.
class NalvoDngImage {
 public:
  // The samples start undefined. With a pool, their memory comes from it and goes back to it.
  NalvoDngImage(const NalvoDngRect& bounds, uint32_t planes, PixelType pixelType,
                std::shared_ptr<SamplePool> pool = nullptr);
  NalvoDngImage(NalvoDngImage&&) = default;
  NalvoDngImage& operator=(NalvoDngImage&&) = default;
  ~NalvoDngImage();

  // Null for most images. Those made from this one, by a cut or a stage, take the same pool.
  const std::shared_ptr<SamplePool>& pool() const { return pool_; }
  void startPool() { pool_ = std::make_shared<SamplePool>(); }

  const NalvoDngRect& bounds() const { return buffer_.area; }
  uint32_t width() const { return bounds().width(); }
  uint32_t height() const { return bounds().height(); }
  uint32_t planes() const { return buffer_.planes; }
  PixelType pixelType() const { return buffer_.pixelType; }
  uint32_t getPixelSize() const { return buffer_.pixelSize; }
  const NalvoDngPixelBuffer& buffer() const { return buffer_; }

  template <typename Sample>
  Sample* at(int32_t row, int32_t col, uint32_t plane = 0) {
    return buffer_.at<Sample>(row, col, plane);
  }
  template <typename Sample>
  const Sample* at(int32_t row, int32_t col, uint32_t plane = 0) const {
    return buffer_.at<Sample>(row, col, plane);
  }

  void swapDngImage(NalvoDngImage& other) noexcept;

  // Takes the samples of `source` that fall inside the image; the pixel types must agree.
  void putBuffer(const NalvoDngPixelBuffer& source) { copyOverlap(source, buffer_); }
  NALVO_API void doPutBuffer(const NalvoDngPixelBuffer& source);

  // A copy of `area`, which must lie inside the bounds, with its corner at (0, 0).
  NalvoDngImage cut(const NalvoDngRect& area) const;
  void doTrim(const NalvoDngRect& area) { *this = cut(area); }

 private:
  std::shared_ptr<SamplePool> pool_;
  SamplePool::Block samples_;
  NalvoDngPixelBuffer buffer_;
};

}  // namespace nalvo::dng
