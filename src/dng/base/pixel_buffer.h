// The description of a block of pixel memory that someone else owns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dng/base/geometry.h"
#include "dng/base/pixel_type.h"

namespace nalvo::dng {

// Holds whatever a file says, named here or not.
enum class PlanarConfiguration : uint32_t {
  Interleaved = 1,
  Planar = 2,
  // Each row holds the row of plane 0, then that of plane 1, and so on.
  RowInterleaved = 100000,
  // The same, with each plane's row rounded up to a multiple of 16 bytes.
  RowInterleavedPadded = 100001,
};

// The distances between neighbouring samples, in samples.
struct SampleSteps {
  ptrdiff_t row = 1;
  ptrdiff_t col = 1;
  ptrdiff_t plane = 1;

  // Whether a row's samples of that many planes follow each other without a gap.
  bool rowIsOneRun(uint32_t planes) const { return col == planes && (planes == 1 || plane == 1); }
};

// Like a span, a const buffer still gives access to its samples.
struct NalvoDngPixelBuffer {
  NalvoDngPixelBuffer() = default;
  NalvoDngPixelBuffer(const NalvoDngRect& area, uint32_t firstPlane, uint32_t planes,
                      PixelType pixelType, PlanarConfiguration planarConfiguration, void* data,
                      uint32_t dataSize);

  // Rows, columns and planes are those of the image, not counted from the buffer's corner.
  template <typename Sample>
  Sample* at(int32_t row, int32_t col, uint32_t plane = 0) const {
    return static_cast<Sample*>(data) + offsetOf(row, col, plane);
  }
  uint8_t* bytesAt(int32_t row, int32_t col, uint32_t plane = 0) const {
    return static_cast<uint8_t*>(data) + offsetOf(row, col, plane) * pixelSize;
  }

  // Fills this buffer's memory from the other's, which is at least as large.
  void copyBuffer(const NalvoDngPixelBuffer& other) const;

  // These two only refuse sample sizes that could not be repeated; they change no sample.
  void RepeatArea(const NalvoDngRect& source, const NalvoDngRect& destination) const;
  void RepeatSubArea(const NalvoDngRect& subArea, uint32_t repeatRows, uint32_t repeatCols) const;
  // Where in a source that tiles the plane the destination's corner falls.
  static NalvoDngPoint RepeatPhase(const NalvoDngRect& source, const NalvoDngRect& destination);

  NalvoDngRect area;
  uint32_t firstPlane = 0;
  uint32_t planes = 1;
  SampleSteps steps;
  PixelType pixelType = PixelType::Undefined;
  uint32_t pixelSize = 0;
  // The sample of the first plane at the area's corner.
  void* data = nullptr;
  uint32_t dataSize = 0;

 private:
  ptrdiff_t offsetOf(int32_t row, int32_t col, uint32_t plane) const {
    return (ptrdiff_t{row} - area.top) * steps.row + (ptrdiff_t{col} - area.left) * steps.col +
           static_cast<ptrdiff_t>(plane - firstPlane) * steps.plane;
  }
};

// Copies the samples that both buffers cover. They must have the same pixel type.
void copyOverlap(const NalvoDngPixelBuffer& source, const NalvoDngPixelBuffer& destination);

}  // namespace nalvo::dng
