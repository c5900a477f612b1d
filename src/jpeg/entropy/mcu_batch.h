// A few neighbouring MCUs of a sequential scan, and the three places that their blocks can go.
#pragma once

#include <array>
#include <span>

#include "jpeg/entropy/imcu_geometry.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// The blocks are sorted by component and block row, so that each such line is contiguous and can
// be transformed in one call.
class McuBatch {
 public:
  explicit McuBatch(const JpegInfo& jpeg);

  uint32_t capacity() const { return capacity_; }
  IndexRange columns() const { return columns_; }

  // Goes on to these MCUs, of which there are at most capacity(). Their blocks are stale.
  void start(uint32_t mcuRow, IndexRange columns) {
    mcuRow_ = mcuRow;
    columns_ = columns;
  }

  using McuBlocks = std::array<Block*, kMaxBlocksInMcu>;

  // In coding order.
  McuBlocks blocksOf(uint32_t column) const {
    McuBlocks blocks;
    for (uint32_t i = 0; i < scan_.blocksInMcu; ++i) {
      blocks[i] = first_[i] + size_t{column - columns_.begin} * strides_[i];
    }
    return blocks;
  }

  // One block row of one component.
  struct Line {
    uint32_t component;  // in the frame
    uint32_t blockRow;   // in the component's whole picture
    uint32_t firstBlockColumn;
    std::span<const Block> blocks;
  };

  template <typename Visit>
  void forEachLine(Visit visit) const {
    size_t block = 0;
    for (const ScanComponent& component : std::span(scan_.components).first(scan_.componentCount)) {
      for (uint32_t y = 0; y < component.blocksDown; ++y, block += component.blocksAcross) {
        visit(Line{component.index,
                   mcuRow_ * component.blocksDown + y,
                   columns_.begin * component.blocksAcross,
                   {first_[block], size_t{columns_.size()} * component.blocksAcross}});
      }
    }
  }

 private:
  const Scan& scan_;
  uint32_t capacity_;
  McuBlocks first_{};
  std::array<uint32_t, kMaxBlocksInMcu> strides_{};
  uint32_t mcuRow_ = 0;
  IndexRange columns_;
};

// Takes a decoded batch. False fails the decode.
using BatchSink = bool (*)(const JpegInfo& jpeg, const McuBatch& batch, ComponentRows samples);

// Through each component's inverse DCT.
bool transformBatch(const JpegInfo& jpeg, const McuBatch& batch, ComponentRows samples);

// Below 1/8: every pixel of every component is the mean of one block that it covers.
bool pickFromBatch(const JpegInfo& jpeg, const McuBatch& batch, ComponentRows samples);

// Still quantised, to the job's crop encoder.
bool encodeBatch(const JpegInfo& jpeg, const McuBatch& batch, ComponentRows samples);

}  // namespace nalvo::jpeg
