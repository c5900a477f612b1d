// The layout of a batch, and what becomes of its blocks.
#include "jpeg/entropy/mcu_batch.h"

#include <algorithm>

#include "core/crop_sink.h"

namespace nalvo::jpeg {
namespace {

// Which block of a component's row stands for a pixel. The two special cases are what whole
// pictures have always looked like at these scales.
class ColumnPicker {
 public:
  ColumnPicker(const JpegInfo& jpeg, uint32_t componentIndex)
      : component_(jpeg.frame.components[componentIndex]),
        scaleIndex_(jpeg.output.plan.scale.index),
        mcuWidth_(jpeg.frame.mcuWidth()) {
    // A region read from snapshots is not a band here, so it gets the same special cases as a
    // whole picture.
    if (decodesBand(jpeg)) return;
    const Frame& frame = jpeg.frame;
    averagesPair_ = componentIndex == 0 && hasPlainSampling(frame, 2, 1);
    picksLate_ = frame.componentCount == 1 && frame.maxH == 1 && frame.maxV == 1;
  }

  // Whether the block to the right counts as well.
  bool averagesPair() const { return averagesPair_; }

  uint32_t blockOf(uint32_t x) const {
    // With index 4 in 4:2:0, pixel 3 starts at image column 48, which is luma block 48 * 2 / 16 =
    // 6 and chroma block 3.
    uint32_t block = (x << scaleIndex_) * component_.h / mcuWidth_;
    if (picksLate_) {
      // The pixel's last block, but never the last of a group of two, three or four.
      const uint32_t group = scaleIndex_ - Scale::kQuarter;
      // With index 5, pixel 2 starts at block 8 and ends at 8 + 4 - 1 = 11. That is the last in
      // its group of three, so 10 is taken.
      block =
          std::min(block + (1U << (scaleIndex_ - Scale::kEighth)), component_.widthInBlocks) - 1;
      if (block % group == group - 1) --block;
    }
    return std::min(block, component_.widthInBlocks - 1);
  }

  // No pixel to the left of this one takes `block` or a later one.
  uint32_t firstPixelOf(uint32_t block) const {
    // Rounded down, so this pixel may still take an earlier block: with index 4, h = 2 and MCUs 16
    // wide, block 5 starts at column 40, in pixel 2, which takes block 4. pickFromLine() skips
    // such pixels.
    return (block * mcuWidth_ / component_.h) >> scaleIndex_;
  }

 private:
  const ComponentInfo& component_;
  uint32_t scaleIndex_;
  uint32_t mcuWidth_;
  bool averagesPair_ = false;
  bool picksLate_ = false;
};

void pickFromLine(const JpegInfo& jpeg, const McuBatch::Line& line, uint8_t* row) {
  const ComponentTransform& transform = jpeg.output.transforms[line.component];
  const ColumnPicker picker(jpeg, line.component);
  const uint32_t first = line.firstBlockColumn;
  for (uint32_t x = picker.firstPixelOf(first); x < jpeg.output.plan.scaled.width; ++x) {
    const uint32_t block = picker.blockOf(x);
    if (block < first) continue;
    const size_t index = block - first;
    // Blocks never decrease from left to right, so no later pixel can fall into this line.
    if (index >= line.blocks.size()) break;
    // Without a pair, or at the end of the line, both are the same block and the mean changes
    // nothing.
    const size_t other = std::min(index + picker.averagesPair(), line.blocks.size() - 1);
    row[x] =
        (transform.dcSample(line.blocks[index][0]) + transform.dcSample(line.blocks[other][0])) / 2;
  }
}

}  // namespace

McuBatch::McuBatch(const JpegInfo& jpeg)
    : scan_(jpeg.scan), capacity_(CoefController::kBatchBlocks / jpeg.scan.blocksInMcu) {
  Block* line = jpeg.coef.batch.data();
  size_t block = 0;
  for (const ScanComponent& component : std::span(scan_.components).first(scan_.componentCount)) {
    for (uint32_t y = 0; y < component.blocksDown; ++y) {
      for (uint32_t x = 0; x < component.blocksAcross; ++x, ++block) {
        // In 4:2:0 with a capacity of 10, the lines start at blocks 0, 20, 40 and 50 of the
        // buffer. The first MCU has blocks 0, 1, 20, 21, 40 and 50, and the next one lies 2
        // further in luma and 1 in chroma. The buffer is the controller's, so two batches in use
        // at once would overwrite each other.
        first_[block] = line + x;
        strides_[block] = component.blocksAcross;
      }
      line += size_t{capacity_} * component.blocksAcross;
    }
  }
}

bool transformBatch(const JpegInfo& jpeg, const McuBatch& batch, ComponentRows samples) {
  batch.forEachLine([&](const McuBatch::Line& line) {
    const ComponentTransform& transform = jpeg.output.transforms[line.component];
    // The sample rows hold a single iMCU row, while `blockRow` counts from the top of the picture:
    // in iMCU row 3 with v = 2, block rows 6 and 7 become 0 and 1. Columns do count from the
    // picture's left edge.
    const size_t blockRow = line.blockRow - jpeg.imcuRow * jpeg.frame.components[line.component].v;
    transform.run(line.blocks.data(), line.blocks.size(),
                  samples[line.component] + blockRow * transform.blockHeight,
                  size_t{line.firstBlockColumn} * transform.blockWidth);
  });
  return true;
}

bool pickFromBatch(const JpegInfo& jpeg, const McuBatch& batch, ComponentRows samples) {
  const IndexRange rows = scaledRowsOf(jpeg, jpeg.imcuRow);
  batch.forEachLine([&](const McuBatch::Line& line) {
    const uint32_t v = jpeg.frame.components[line.component].v;
    for (uint32_t y = rows.begin; y < rows.end; ++y) {
      // With MCUs 16 high, image row 24 lies in block row 24 * 2 / 16 = 3 of a component with v =
      // 2, and in block row 1 with v = 1.
      if (pickedImageRow(jpeg, y) * v / jpeg.frame.mcuHeight() == line.blockRow) {
        pickFromLine(jpeg, line, samples[line.component][y - rows.begin]);
      }
    }
  });
  return true;
}

bool encodeBatch(const JpegInfo& jpeg, const McuBatch& batch, ComponentRows /*samples*/) {
  CropSink* encoder = cropSinkOf(*jpeg.job);
  if (!encoder || jpeg.frame.firstScanIsPartial()) return false;
  for (uint32_t column = batch.columns().begin; column < batch.columns().end; ++column) {
    const McuBatch::McuBlocks blocks = batch.blocksOf(column);
    // Pointers past the scan's `blocksInMcu` stay null. The MCUs go out one by one from left to
    // right, in the order of the scan.
    std::array<const int16_t*, kMaxBlocksInMcu> coefficients{};
    for (uint32_t i = 0; i < jpeg.scan.blocksInMcu; ++i) coefficients[i] = blocks[i]->data();
    if (!encoder->encodeMcu(coefficients.data())) return false;
  }
  return true;
}

}  // namespace nalvo::jpeg
