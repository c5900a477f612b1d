// The piecewise interface, column by column.
#include "jpeg/encode/drivers/column_encoder.h"

#include <utility>

#include "core/bytes.h"
#include "core/checked.h"
#include "jpeg/encode/entropy/bit_writer.h"
#include "jpeg/encode/entropy/mcu_coder.h"
#include "jpeg/encode/state/tracked_memory.h"
#include "nalvo/os.h"

namespace nalvo::encode {
namespace {

// Codes a picture one MCU column at a time by keeping a separate memory stream and entropy state
// for each MCU row. Init allocates the rows, each column call appends one MCU to every row, and
// finish pads the rows and joins them from top to bottom. A non-null columnRows means that init
// has run and finish has not. Failures of the row streams are copied into the encoder's own
// output, which the calls check.
std::span<EncColumnRow> rowsOf(const JEInfo& encoder) {
  return {encoder.columnRows, encoder.frame.imcuRows};
}

// A row's share of the source's size, and a quarter more.
int64_t expectedRowBytes(const JEInfo& encoder) {
  constexpr int64_t kFallback = 4096;
  if (encoder.sourceDescription == nullptr) return kFallback;
  // With a size of 1,000,000 and 100 MCU rows the share is 12,500 bytes. A share smaller than one
  // MCU's coefficient blocks gives way to the fallback.
  const int64_t share =
      ceilDiv(int64_t{encoder.sourceDescription->size} * 10 / 8, encoder.scan.mcuRows);
  return std::cmp_less(share, sizeof(Block) * encoder.scan.blocksPerMcu) ? kFallback : share;
}

// The header is far shorter than the staging area, so its DRI can still be reached.
void restartAtEveryRow(JEInfo& encoder) {
  EncRestartState& restart = encoder.restart;
  restart.interval = static_cast<int32_t>(encoder.scan.mcusPerRow);
  // The offset counts from the start of the stream, so taking away output.total turns it into an
  // index into the buffer. An offset that is not beyond the total has no such index, and the
  // header is left alone.
  if (restart.intervalOffset <= encoder.output.total) return;
  storeBe16(encoder.output.buffer + (restart.intervalOffset - encoder.output.total),
            static_cast<uint16_t>(restart.interval));
  restart.announcedInterval = restart.interval;
}

}  // namespace

int __ruv_jpeg_enc_col_encoder_init(JEInfo* encoder) {
  if (encoder == nullptr || encoder->columnRows != nullptr || !encoder->output.ok()) return 0;
  encoder->columnRows = allocateTracked<EncColumnRow>(*encoder, encoder->frame.imcuRows);
  if (encoder->columnRows == nullptr) return 0;
  for (EncColumnRow& row : rowsOf(*encoder)) {
    row.output = EncDest::toMemory(nullptr, 0);
    row.entropy.dest = &row.output;
    if (!row.output.growTo(expectedRowBytes(*encoder))) {
      return encoder->output.fail(row.output.failure);
    }
  }
  restartAtEveryRow(*encoder);
  return 1;
}

int __ruv_jpeg_enc_col_entroy_encoder(JEInfo* encoder, const McuBlockList* mcus,
                                      uint32_t* nextColumn) {
  if (encoder == nullptr || encoder->columnRows == nullptr || mcus == nullptr) return 0;
  uint32_t& column = encoder->progress.mcuColumn;
  if (!encoder->output.ok() || column >= encoder->scan.mcusPerRow) return 0;
  for (EncColumnRow& row : rowsOf(*encoder)) {
    // The caller passes one block list for each row, from top to bottom. A failure midway leaves
    // the rows above one MCU longer, but the failed output then bars further columns.
    if (!codeMcu(*encoder, row.entropy, (mcus++)->data())) {
      return encoder->output.fail(row.output.failure);
    }
  }
  ++column;
  if (nextColumn != nullptr) *nextColumn = column * encoder->frame.mcuPixelWidth();
  return 1;
}

int __ruv_jpeg_enc_col_encoder_finish(JEInfo* encoder) {
  if (encoder == nullptr) return 0;
  EncDest& output = encoder->output;
  if (encoder->columnRows == nullptr) return output.ok();
  uint32_t joined = 0;
  for (EncColumnRow& row : rowsOf(*encoder)) {
    if (!padToByte(row.entropy)) output.fail(row.output.failure);
    // Row 0 has no marker before it, and row 1 is preceded by marker 0. A marker has to start on a
    // byte boundary, hence the padding of each row.
    if (joined > 0) writeRestartMarker(encoder->entropy, joined - 1);
    output.write(row.output.buffer, row.output.used);
    NALVODRUV_OsFree(row.output.buffer);
    ++joined;
  }
  // Clearing the pointer lets a second finish just report the state of the output.
  __ruv_enc_fake_free(encoder, std::exchange(encoder->columnRows, nullptr));
  return output.ok();
}

}  // namespace nalvo::encode
