// From the row buffers to the direct writer, or through the upsampler to the colour converter.
#include "jpeg/reconstruct/output_step.h"

#include "jpeg/reconstruct/row_sink.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {
namespace {

// Whether any of the next `count` scaled rows is wanted.
bool touchesWindow(const OutputState& output, uint32_t count) {
  return output.scaledRow + count > output.plan.window.top && !output.complete();
}

void writeDirectly(JpegInfo& jpeg) {
  OutputState& output = jpeg.output;
  const uint32_t lumaRows = output.converter.rowsPerStep;
  if (!touchesWindow(output, lumaRows)) return;
  const ComponentRows samples = output.rows.lists();
  const uint32_t row = output.rows.next();
  output.converter.writeDirect(&jpeg, samples[0][row], samples[0][row + lumaRows - 1],
                               samples[1][row / lumaRows], samples[2][row / lumaRows],
                               output.plan.area.width());
}

// Points the upsampler at the next buffered row, upsampling its group when that is a new one.
void upsampleNextRow(JpegInfo& jpeg) {
  OutputState& output = jpeg.output;
  Upsampler& upsampler = output.upsampler;
  upsampler.next_row_out = output.rows.next() % upsampler.groupHeight;
  if (upsampler.next_row_out != 0 || !touchesWindow(output, upsampler.groupHeight)) return;

  const size_t group = output.rows.next() / upsampler.groupHeight;
  for (uint32_t c = 0; c < jpeg.frame.componentCount; ++c) {
    Upsampler::Component& component = upsampler.components[c];
    component.method(&jpeg, &jpeg.frame.components[c],
                     output.rows.lists()[c] + group * component.rowgroup_height,
                     &component.color_buf);
  }
}

void step(JpegInfo& jpeg, bool write, uint32_t& rowCounter, uint32_t rowsAvailable) {
  OutputState& output = jpeg.output;
  if (output.rows.drained() || rowCounter >= rowsAvailable) return;
  if (output.converter.writeDirect == nullptr) {
    upsampleNextRow(jpeg);
    if (write) output.converter.convert(&jpeg, nullptr, 1);
  } else if (write) {
    writeDirectly(jpeg);
  }
  const uint32_t rows = output.converter.rowsPerStep;
  output.rows.consume(rows);
  rowCounter += rows;
  // The decode may end here, or fail at the next iMCU row.
  if (output.rows.drained() || output.scaledRow + rows >= output.plan.window.bottom) {
    flushRows(output);
  }
}

}  // namespace

void DRUVJ_SetupUpsample(JpegInfo* jpeg, SampleRows, uint32_t* rowCounter, uint32_t rowsAvailable) {
  step(*jpeg, !jpeg->output.noOutput, *rowCounter, rowsAvailable);
}

void DRUVJ_SkipRowUpsample(JpegInfo* jpeg, SampleRows, uint32_t* rowCounter,
                           uint32_t rowsAvailable) {
  step(*jpeg, false, *rowCounter, rowsAvailable);
}

bool writesColorType(const JpegInfo& jpeg) { return jpeg.output.plan.writable; }

}  // namespace nalvo::jpeg
