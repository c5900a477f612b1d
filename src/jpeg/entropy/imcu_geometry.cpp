// The arithmetic between iMCU rows, MCU columns and the plan's window.
#include "jpeg/entropy/imcu_geometry.h"

namespace nalvo::jpeg {
namespace {

constexpr uint32_t kToleratedRows = 15;

// A whole 4:4:4 picture is picked from the middle of each pixel's rows, all else from the top.
uint32_t pickOffset(const JpegInfo& jpeg) {
  const bool fromMiddle = hasPlainSampling(jpeg.frame, 1, 1) && !decodesBand(jpeg);
  return fromMiddle ? 1U << (jpeg.output.plan.scale.index - 1) : 0;
}

// An iMCU row past the last gives the scaled height, so the range of the last real row ends where
// the picture does.
uint32_t firstScaledRowOf(const JpegInfo& jpeg, uint32_t imcuRow) {
  const OutputPlan& plan = jpeg.output.plan;
  if (imcuRow >= jpeg.frame.imcuRows()) return plan.scaled.height;
  uint32_t row = imcuRow * jpeg.frame.maxV * plan.scale.blockSide();
  if (plan.scale.picksBlocks()) {
    const uint32_t top = imcuRow * jpeg.frame.mcuHeight();
    // The first scaled row whose picked image row is not above `top`; the min keeps the unsigned
    // difference from wrapping. With index 4, an offset of 8 and MCUs 8 rows high, iMCU row 1
    // starts at (8 - 8) / 16 = 0 and row 2 at 8 / 16 rounded up, 1. So row 1 yields scaled row 0,
    // and row 0 yields none.
    row = ceilDiv(top - std::min(top, pickOffset(jpeg)), 1U << plan.scale.index);
  }
  return std::min(row, plan.scaled.height);
}

}  // namespace

bool hasPlainSampling(const Frame& frame, uint32_t lumaH, uint32_t lumaV) {
  const auto samples = [&](uint32_t index, uint32_t h, uint32_t v) {
    return frame.components[index].h == h && frame.components[index].v == v;
  };
  return frame.componentCount == 3 && samples(0, lumaH, lumaV) && samples(1, 1, 1) &&
         samples(2, 1, 1);
}

uint32_t pickedImageRow(const JpegInfo& jpeg, uint32_t scaledRow) {
  const uint32_t row = (scaledRow << jpeg.output.plan.scale.index) + pickOffset(jpeg);
  // The last pixel may have its middle below the image: at height 20, row 1 gives 16 + 8 = 24, cut
  // to 19.
  return std::min(row, jpeg.frame.height - 1);
}

IndexRange scaledRowsOf(const JpegInfo& jpeg, uint32_t imcuRow) {
  return {firstScaledRowOf(jpeg, imcuRow), firstScaledRowOf(jpeg, imcuRow + 1)};
}

uint32_t firstNeededImcuRow(const JpegInfo& jpeg) {
  const OutputPlan& plan = jpeg.output.plan;
  if (plan.scale.picksBlocks()) {
    return pickedImageRow(jpeg, plan.window.top) / jpeg.frame.mcuHeight();
  }
  return plan.window.top / (jpeg.frame.maxV * plan.scale.blockSide());
}

bool imcuRowIsNeeded(const JpegInfo& jpeg) {
  const Rect& window = jpeg.output.plan.window;
  return !scaledRowsOf(jpeg, jpeg.imcuRow).cutTo({window.top, window.bottom}).empty();
}

IndexRange neededMcuColumns(const JpegInfo& jpeg) {
  const OutputPlan& plan = jpeg.output.plan;
  // Both in the unit of 2^-index image pixels that makes them whole numbers.
  const uint32_t mcuWidth = jpeg.frame.mcuWidth() * plan.scale.numerator;
  const uint32_t pixelWidth = 1U << plan.scale.index;

  const Scan& scan = jpeg.scan;
  const uint32_t split =
      scan.isInterleaved() ? 1 : jpeg.frame.components[scan.components[0].index].h;
  // With numerator 3, index 3 and MCUs 16 wide, an MCU counts 48 units and a pixel 8. A window
  // from 10 to 20 needs columns from 80 / 48 = 1 up to 160 / 48 rounded up, 4. In a scan of one
  // component with h = 2, that becomes 2 to 8.
  const IndexRange columns{plan.window.left * pixelWidth / mcuWidth * split,
                           ceilDiv(plan.window.right * pixelWidth, mcuWidth) * split};
  return columns.cutTo({0, scan.mcusPerRow});
}

IndexRange columnsFromSnapshot(const JpegInfo& jpeg) {
  const IndexRange needed = neededMcuColumns(jpeg);
  if (needed.empty()) return {};
  return {needed.begin - needed.begin % jpeg.snapshots.interval, needed.end};
}

void DRUVJ_SetupiMcu(JpegInfo* jpeg) {
  const Scan& scan = jpeg->scan;
  const uint32_t first = jpeg->imcuRow * scan.mcuRowsPerImcu;
  // The last iMCU row may be cut short: of 5 MCU rows at 2 for each iMCU row, the third gets {4,
  // 6} cut to {4, 5}, one row.
  jpeg->coef.mcuRows =
      IndexRange{first, first + scan.mcuRowsPerImcu}.cutTo({0, scan.mcuRows}).size();
}

bool failureIsTolerated(const JpegInfo& jpeg) {
  // Judged by where the iMCU row starts, in scaled rows: with a crop bottom of 100, from row 85
  // on.
  return firstScaledRowOf(jpeg, jpeg.imcuRow) + kToleratedRows >= jpeg.output.plan.crop.bottom;
}

RowResult leaveImcuRow(JpegInfo& jpeg) {
  return ++jpeg.imcuRow < jpeg.frame.imcuRows() ? RowResult::RowDone : RowResult::End;
}

RowResult deliverImcuRow(JpegInfo& jpeg) {
  // Must come before the row is left, because the range depends on `imcuRow`.
  jpeg.output.rows.markFilled(scaledRowsOf(jpeg, jpeg.imcuRow).size());
  return leaveImcuRow(jpeg);
}

}  // namespace nalvo::jpeg
