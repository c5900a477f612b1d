// One walk over the coefficient rows. Its drivers differ in their window and their transforms, and
// the set-up has chosen both.
#include "jpeg/reconstruct/progressive_idct.h"

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {
namespace {

void transformComponent(const JpegInfo& jpeg, uint32_t index, SampleRows rows) {
  const Frame& frame = jpeg.frame;
  const ComponentInfo& component = frame.components[index];
  const ComponentTransform& transform = jpeg.output.transforms[index];
  const Rect& window = jpeg.output.plan.imageWindow;
  // Rounds outwards to whole blocks. With h = 1, an MCU 16 wide and a window from 20 to 40, this
  // gives first = 1 and end = 3.
  const size_t first = window.left * component.h / frame.mcuWidth();
  const size_t end = ceilDiv(window.right * component.h, frame.mcuWidth());
  // The last iMCU row may be short: with v = 2 and 5 block rows, row 2 has only one left.
  const uint32_t blockRows =
      std::min(component.v, component.heightInBlocks - jpeg.imcuRow * component.v);
  for (uint32_t row = 0; row < blockRows; ++row) {
    // Samples keep their place in the full row, so the output column moves along with the first
    // block.
    transform.run(jpeg.progressive.rows.row(index, row) + first, end - first,
                  rows + size_t{row} * transform.blockHeight, first * transform.blockWidth);
  }
}

// Rows above the window are passed over but still give RowDone, so that the caller keeps advancing
// towards it.
RowResult transformRow(const JpegInfo& jpeg, ComponentRows samples) {
  const Rect& window = jpeg.output.plan.imageWindow;
  const uint32_t top = jpeg.imcuRow * jpeg.frame.mcuHeight();
  if (top >= window.bottom) return RowResult::End;
  if (top + jpeg.frame.mcuHeight() > window.top) {
    for (uint32_t c = 0; c < jpeg.progressive.outputComponents; ++c) {
      transformComponent(jpeg, c, samples[c]);
    }
  }
  // The last row gives End even though it has just been transformed, so End does not mean that
  // `samples` is unfilled.
  return jpeg.imcuRow + 1 < jpeg.frame.imcuRows() ? RowResult::RowDone : RowResult::End;
}

}  // namespace

RowResult DRUVJ_ProgIDct(JpegInfo* jpeg, ComponentRows samples) {
  return transformRow(*jpeg, samples);
}

RowResult DRUVJ_ProgIDctPartial(JpegInfo* jpeg, ComponentRows samples) {
  return transformRow(*jpeg, samples);
}

RowResult DRUVJ_RegionProgIDct(JpegInfo* jpeg, ComponentRows samples) {
  const int32_t size = jpeg->job->sampleSize;
  // An unsupported size is refused before any sample is written.
  const bool served = size == 0 || size == 1 || size == 2 || size == 4 || size == 8;
  return served ? transformRow(*jpeg, samples) : RowResult::Error;
}

RowResult DRUVJ_RegionProgIDctMore16(JpegInfo* jpeg, ComponentRows samples) {
  return transformRow(*jpeg, samples);
}

}  // namespace nalvo::jpeg
