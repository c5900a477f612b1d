// The piecewise interface, row by row.
#include "jpeg/encode/drivers/strip_encoder.h"

#include "jpeg/encode/entropy/mcu_coder.h"
#include "jpeg/encode/markers/segments.h"
#include "jpeg/encode/pipeline/compress.h"
#include "jpeg/encode/pipeline/scan.h"
#include "jpeg/encode/pipeline/setup.h"
#include "jpeg/encode/state/tracked_memory.h"

namespace nalvo::encode {
namespace {

// Runs one encode over many calls, each of which hands in one iMCU row. The init call sets up the
// encoder and its header, every successful row call moves `progress.imcuRow` on, and the finish
// call ends the stream. What must survive between calls lives in the encoder, so rows have to
// arrive from top to bottom. Strips go through the pipeline's image processing, while quantised
// blocks go straight to the MCU coder.
int reportNextRow(const JEInfo& encoder, uint32_t* nextRow) {
  if (nextRow != nullptr) *nextRow = encoder.progress.imcuRow * encoder.frame.mcuPixelHeight();
  return 1;
}

}  // namespace

JEInfo* ruv_jpeg_enc_mcu_init(RawInfo* raw, const EncDest* dest, const EncOption* option,
                              const EncSourceDescription* source) {
  if (raw == nullptr || dest == nullptr || option == nullptr) return nullptr;
  RawInfo request = *raw;
  // Changed in a copy, so the caller's own request keeps its flags; only the error travels back.
  request.progressive = request.isBand = 0;
  OwnedEncoder encoder(__ruv_jpeg_enc_initiaize(&request, dest, option));
  if (!encoder) {
    raw->error = request.error;
    return nullptr;
  }
  encoder->sourceDescription = source;
  // A failure here travels in the encoder, which by now may hold a newer block than the caller.
  __ruv_jpeg_enc_make_header(encoder.get());
  return encoder.release();
}

int ruv_jpeg_enc_muc_process(JEInfo* encoder, const uint8_t* strip, uint32_t* nextRow) {
  if (encoder == nullptr || strip == nullptr || encoder->frame.colorType != ColorType::I420) {
    return 0;
  }
  // Planes lie back to back with a stride equal to their width. A strip 64 wide has luma at 0, Cb
  // at 64 * 16 = 1024 and Cr at 1024 + 32 * 8 = 1280.
  for (const EncComponent& component : encoder->frame.components()) {
    encoder->source.positions[component.index] = strip;
    encoder->source.strides[component.index] = component.width;
    strip += size_t{component.width} * component.paddedRows();
  }
  return __ruv_jpeg_enc_process_image_data(encoder) && reportNextRow(*encoder, nextRow);
}

int ruv_jpeg_enc_col_muc_process(JEInfo* encoder, const uint8_t* strip, uint32_t* nextRow) {
  return ruv_jpeg_enc_muc_process(encoder, strip, nextRow);
}

int __ruv_jpeg_enc_entroy_encoder(JEInfo* encoder, const McuBlockList* mcus, uint32_t* nextRow) {
  if (encoder == nullptr || mcus == nullptr ||
      encoder->progress.imcuRow >= encoder->frame.imcuRows) {
    return 0;
  }
  // The caller must supply this many lists: 2 MCU rows of 40 MCUs read 80.
  const size_t count = size_t{encoder->progress.mcuRowsInImcuRow} * encoder->scan.mcusPerRow;
  for (const McuBlockList& mcu : std::span(mcus, count)) {
    if (!__ruv_jpeg_enc_encode_1mcu_blk(encoder, mcu.data())) return 0;
  }
  // Comes before the report, which derives the following row from the progress.
  advanceImcuRow(*encoder);
  return reportNextRow(*encoder, nextRow);
}

int __KestromJpegEncEntroyEncoder(JEInfo* encoder, const McuBlockList* mcus, uint32_t* nextRow) {
  return __ruv_jpeg_enc_entroy_encoder(encoder, mcus, nextRow);
}

void ruv_jpeg_enc_mcu__get_encdata(JEInfo* encoder, uint8_t** buffer, int64_t* size) {
  if (encoder == nullptr) return;
  if (buffer != nullptr) *buffer = encoder->output.buffer;
  if (size != nullptr) *size = encoder->output.used;
}

int ruv_jpeg_enc_mcu_finish(JEInfo* encoder, uint8_t** block, int64_t* size) {
  // Frees the encoder on return, so the output fields must be read before this goes out of scope.
  const OwnedEncoder owned(encoder);
  if (!owned) return 0;
  const bool complete = __ruv_jpeg_enc_make_end_mark(encoder);
  if (block != nullptr) *block = encoder->output.buffer;
  if (size != nullptr) *size = complete ? encoder->output.total : 0;
  return complete;
}

}  // namespace nalvo::encode
