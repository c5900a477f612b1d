// Output rows on their way from a decoder to band buffers.
//
// One step of a decoder may write several rows, which need not end where a band does, and
// neighbouring bands share their context rows. So the decoder writes into a few rows of our own,
// which stay in the cache, and bands are copied from there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// Packed pixels or luma, then no, one or two chroma planes of half the height.
struct BandPlanes {
  struct Plane {
    uint8_t* rows = nullptr;
    size_t stride = 0;
    size_t rowBytes = 0;  // that hold pixels

    uint8_t* row(size_t index) const { return rows + index * stride; }
  };

  std::array<Plane, 3> planes;
  size_t count = 1;
};

// The strides and row lengths of the decoder's output, with no memory yet.
BandPlanes outputPlanesOf(const OutputState& output);

class RowQueue {
 public:
  // How far a request may lie before the furthest row asked for so far.
  static constexpr uint32_t kLookBack = 3;

  // Aims the decoder at the queue. Its output must be unrotated, and packed or 4:2:0.
  [[nodiscard]] bool attach(JpegInfo& jpeg);
  bool attached() const { return static_cast<bool>(storage_); }

  // Decodes up to and including output row `row`. False after an error or a cancel.
  [[nodiscard]] bool decodeThrough(JpegInfo& jpeg, uint32_t row);

  // Copies a decoded row to row `index` of `band`, and with an even index the chroma that covers
  // it.
  void copy(uint32_t row, const BandPlanes& band, uint32_t index) const;

 private:
  void makeRoom(OutputState& output);

  Buffer<uint8_t> storage_;
  BandPlanes held_;
  uint32_t firstRow_ = 0;  // even
  uint32_t capacity_ = 0;
  uint32_t mostRowsPerStep_ = 0;
};

}  // namespace nalvo::jpeg
