// The steps of each sample layout, and copies between layouts.
#include "dng/base/pixel_buffer.h"

#include <algorithm>
#include <cstring>

#include "dng/base/buffer_size.h"

namespace nalvo::dng {
namespace {

// Turns a planar configuration into three sample steps, and copies samples between buffers by
// means of those steps. The constructor stores the geometry first and then derives the steps from
// it; at and bytesAt multiply them by image coordinates to find a sample. copyOverlap works on the
// area and planes that two buffers share, so their layouts may differ.
SampleSteps stepsOf(const NalvoDngPixelBuffer& buffer, PlanarConfiguration configuration) {
  const ptrdiff_t width = buffer.area.width();
  const ptrdiff_t planes = buffer.planes;
  switch (configuration) {
    case PlanarConfiguration::Interleaved:
      return {width * planes, planes, 1};
    case PlanarConfiguration::Planar:
      return {width, 1, width * buffer.area.height()};
    case PlanarConfiguration::RowInterleaved:
      return {width * planes, 1, width};
    case PlanarConfiguration::RowInterleavedPadded: {
      uint32_t padded = 0;
      // The padded width counts samples, not bytes. Ten 2-byte samples take 20 bytes, which round
      // up to 32, so the next plane's row starts 16 samples on.
      if (!RoundUpForPixelSize(buffer.area.width(), buffer.pixelSize, &padded)) {
        Throw_dng_error(DngErrorCode::Overflow, nullptr,
                        "Arithmetic overflow in pixel buffer setup");
      }
      return {padded * planes, 1, padded};
    }
  }
  // The enum can hold any number, so a value without a case raises here and no buffer gets steps
  // that mean nothing.
  Throw_dng_error(DngErrorCode::Unknown, nullptr, "Invalid value for 'planarConfiguration'");
}

int32_t phaseOf(int32_t position, int32_t start, int64_t period) {
  // The remainder takes the sign of the dividend, so the period is added and the remainder taken
  // again. For position -3, start 0 and period 8, -3 % 8 is -3, and adding 8 gives 5. The
  // difference is formed in 64 bits, where it cannot overflow.
  return static_cast<int32_t>(((int64_t{position} - start) % period + period) % period);
}

}  // namespace

NalvoDngPixelBuffer::NalvoDngPixelBuffer(const NalvoDngRect& area, uint32_t firstPlane,
                                         uint32_t planes, PixelType pixelType,
                                         PlanarConfiguration planarConfiguration, void* data,
                                         uint32_t dataSize)
    : area(area),
      firstPlane(firstPlane),
      planes(planes),
      pixelType(pixelType),
      pixelSize(pixelSizeOf(pixelType)),
      data(data),
      dataSize(dataSize) {
  // Reads area, planes and pixelSize back through the object, so it has to come after they are
  // initialized.
  steps = stepsOf(*this, planarConfiguration);
}

void NalvoDngPixelBuffer::copyBuffer(const NalvoDngPixelBuffer& other) const {
  // Raw bytes are copied without a look at areas or steps, so samples keep their places only if
  // both buffers have the same layout.
  std::memcpy(data, other.data, dataSize);
}

void NalvoDngPixelBuffer::RepeatArea(const NalvoDngRect& /*source*/,
                                     const NalvoDngRect& /*destination*/) const {
  if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4) {
    Throw_dng_error(DngErrorCode::NotYetImplemented);
  }
}

void NalvoDngPixelBuffer::RepeatSubArea(const NalvoDngRect& subArea, uint32_t /*repeatRows*/,
                                        uint32_t /*repeatCols*/) const {
  // A subarea that covers the whole buffer leaves nothing to repeat, and the sample size is then
  // not checked either.
  if (!subArea.contains(area)) RepeatArea(subArea, area);
}

NalvoDngPoint NalvoDngPixelBuffer::RepeatPhase(const NalvoDngRect& source,
                                               const NalvoDngRect& destination) {
  // An empty source has no period, and phaseOf would divide by zero.
  if (source.isEmpty()) return {};
  return {phaseOf(destination.top, source.top, source.height()),
          phaseOf(destination.left, source.left, source.width())};
}

void copyOverlap(const NalvoDngPixelBuffer& source, const NalvoDngPixelBuffer& destination) {
  const NalvoDngRect overlap = source.area & destination.area;
  const uint32_t firstPlane = std::max(source.firstPlane, destination.firstPlane);
  // Planes are numbered by the image. A source with planes 0 to 2 and a destination with planes 1
  // to 3 give 1 and 3 here, so planes 1 and 2 are copied.
  const uint32_t endPlane =
      std::min(source.firstPlane + source.planes, destination.firstPlane + destination.planes);
  if (overlap.isEmpty() || firstPlane >= endPlane) return;
  // Tested only once there is something to copy, so buffers that share nothing may differ in type.
  if (source.pixelType != destination.pixelType) Throw_dng_error(DngErrorCode::Unknown);

  const uint32_t planes = endPlane - firstPlane;
  const ptrdiff_t width = overlap.width();
  // A row can go as one copy only if the shared planes lie without gaps on both sides. If one of
  // three interleaved planes is shared, the column step is 3 but planes is 1, and the samples go
  // one by one.
  const bool byRuns = source.steps.rowIsOneRun(planes) && destination.steps.rowIsOneRun(planes);
  withSampleType(source.pixelType, [&]<typename Sample>(Sample) {
    for (int32_t row = overlap.top; row < overlap.bottom; ++row) {
      const Sample* from = source.at<Sample>(row, overlap.left, firstPlane);
      Sample* to = destination.at<Sample>(row, overlap.left, firstPlane);
      if (byRuns) {
        std::copy_n(from, width * planes, to);
        continue;
      }
      const SampleSteps in = source.steps;
      const SampleSteps out = destination.steps;
      for (uint32_t plane = 0; plane < planes; ++plane) {
        for (ptrdiff_t col = 0; col < width; ++col) {
          // Both pointers already stand at the first shared plane and column, so the two indices
          // count from zero on either side.
          to[plane * out.plane + col * out.col] = from[plane * in.plane + col * in.col];
        }
      }
    }
  });
}

}  // namespace nalvo::dng
