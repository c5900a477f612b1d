// From sample rows to MCUs, with dummy blocks where an MCU reaches past the picture.
#include "jpeg/encode/pipeline/compress.h"

#include "core/checked.h"
#include "jpeg/encode/dct/forward_dct.h"
#include "jpeg/encode/entropy/mcu_coder.h"
#include "jpeg/encode/entropy/progressive_coder.h"
#include "jpeg/encode/pipeline/scan.h"
#include "jpeg/encode/state/log.h"

namespace nalvo::encode {
namespace {

// A dummy block repeats the DC of the block that is coded before it, so it costs the fewest bits.
Block dummyAfter(const Block& previous) { return {previous[0]}; }

// Fills `rows` with a component's blocks for `mcuCount` MCUs of the current iMCU row.
void transformMcus(const JEInfo& encoder, const EncComponent& component, SampleRows samples,
                   uint32_t firstMcu, uint32_t mcuCount, Block* const* rows) {
  const uint32_t firstBlock = firstMcu * component.h;
  const uint32_t columns = mcuCount * component.h;
  // The last MCUs may reach past the component. With h = 2 and a width of 3 blocks, two MCUs span
  // 4 columns, of which 3 are real and 1 is a dummy.
  const uint32_t realColumns = std::min(columns, component.widthInBlocks - firstBlock);
  // At least 1 here, because the callers stop once no iMCU row is left; the dummy rows below need
  // a real row above them.
  const uint32_t realRows =
      rowsInside(component.heightInBlocks, component.v, encoder.progress.imcuRow);
  for (uint32_t y = 0; y < realRows; ++y) {
    EncDctJob job = {y * kBlockSide, firstBlock * kBlockSide, realColumns, nullptr};
    __ruv_jpeg_enc_do_forward_dct(&encoder.tables.divisors[component.quantTable], samples, rows[y],
                                  &job);
    // Going left to right lets a second dummy take its DC from the first, so the value carries on
    // to the end of the row.
    for (uint32_t x = realColumns; x < columns; ++x) rows[y][x] = dummyAfter(rows[y][x - 1]);
  }
  for (uint32_t y = realRows; y < component.v; ++y) {
    for (uint32_t x = 0; x < columns; ++x) {
      // Within an MCU the blocks are coded row by row, so the first block of a dummy row follows
      // the last block of the row above in the same MCU. With h = 2, columns 0 and 1 both copy
      // column 1, and columns 2 and 3 copy column 3.
      const uint32_t lastOfMcu = roundUp(x + 1, component.h) - 1;
      rows[y][x] = dummyAfter(rows[y - 1][lastOfMcu]);
    }
  }
}

bool hasRowsLeft(const JEInfo& encoder) {
  return encoder.output.ok() && encoder.progress.imcuRow < encoder.frame.imcuRows;
}

}  // namespace

int __ruv_jpeg_enc_compress_data(JEInfo* encoder, const SampleRows* samples) {
  // Once the output has failed, each further call ends here without touching the row count.
  if (!hasRowsLeft(*encoder)) return 0;
  const auto code = [encoder](McuBlocks blocks) {
    return encoder->gathersStatistics ? encode_mcu_gather(encoder, blocks, 0)
                                      : __ruv_jpeg_enc_encode_1mcu_blk(encoder, blocks);
  };
  // The block arrays hold one batch and are filled again for the next, so a batch must be coded
  // before the loop goes on. A row of 40 MCUs runs as 16, 16 and 8.
  for (uint32_t first = 0; first < encoder->scan.mcusPerRow; first += kMcusPerBatch) {
    const uint32_t count = std::min(kMcusPerBatch, encoder->scan.mcusPerRow - first);
    for (const EncComponent& component : encoder->frame.components()) {
      transformMcus(*encoder, component, samples[component.index], first, count,
                    component.blocks.rows);
    }
    if (!forEachMcu(*encoder, 0, count, code)) return 0;
  }
  advanceImcuRow(*encoder);
  return 1;
}

int __ruv_jpeg_enc_compress_first_pass(JEInfo* encoder, const SampleRows* samples) {
  if (!hasRowsLeft(*encoder)) return 0;
  for (const EncComponent& component : encoder->frame.components()) {
    // The block arrays cover the whole picture here, so each iMCU row has its own place, `v` block
    // rows further down. blocksPerRow is a multiple of `h`, which makes the division exact.
    transformMcus(*encoder, component, samples[component.index], 0,
                  component.blocks.blocksPerRow / component.h,
                  component.blocks.rows + encoder->progress.imcuRow * component.v);
  }
  // This codes the row just stored and also moves on to the next one, so the row must not be
  // advanced here as well.
  return __ruv_jpeg_enc_compress_output(encoder);
}

int __ruv_jpeg_enc_compress_output(JEInfo* encoder) {
  if (!hasRowsLeft(*encoder)) return 0;
  const auto codeMcu = encoder->progression.coder->codeMcu;
  // The MCU count is that of the current scan. In a scan of one component it counts real blocks,
  // so the dummy blocks at the right are passed over.
  if (!forEachMcu(*encoder, encoder->progress.imcuRow, encoder->scan.mcusPerRow,
                  [=](McuBlocks blocks) { return codeMcu(encoder, blocks); })) {
    logReason("__ruv_jpeg_enc_compress_output", "__ruv_jpeg_enc_encode_1mcu_blk Fail!!", 5647);
    return 0;
  }
  advanceImcuRow(*encoder);
  return 1;
}

int __ruv_jpeg_enc_process_image_data(JEInfo* encoder) {
  if (!hasRowsLeft(*encoder) || encoder->source.positions[0] == nullptr) return 0;
  const auto& [y, cb, cr] = encoder->frame.componentSlots;
  // In slot order, since the compressors pick their rows by component.index.
  const SampleRows samples[] = {y.samples.rows, cb.samples.rows, cr.samples.rows};
  // The compressor runs only if the reader has succeeded, and it is the compressor that advances
  // the iMCU row.
  return encoder->readRows(encoder) && encoder->compressRows(encoder, samples);
}

bool processAllRows(JEInfo& encoder) {
  // Each successful call moves imcuRow on by one, which is what ends this loop.
  while (encoder.progress.imcuRow < encoder.frame.imcuRows) {
    if (!__ruv_jpeg_enc_process_image_data(&encoder)) {
      return encoder.output.fail(NALVO_ENCODE_BAD_ARGUMENT);  // unless there is a better reason
    }
  }
  return true;
}

}  // namespace nalvo::encode
