// The crop encoder: another JPEG's quantised blocks, coded again under that JPEG's own tables.
#include <algorithm>

#include "jpeg/encode/drivers/crop_encoder.h"

#include "core/crop_sink.h"
#include "core/memory.h"
#include "core/replacing_file.h"
#include "jpeg/encode/entropy/mcu_coder.h"
#include "jpeg/encode/input/layouts.h"
#include "jpeg/encode/markers/segments.h"
#include "jpeg/encode/pipeline/setup.h"
#include "jpeg/encode/state/log.h"
#include "jpeg/encode/state/tracked_memory.h"
#include "nalvo/jpeg_encode.h"
#include "nalvo/os.h"

using namespace nalvo;
using namespace nalvo::encode;

// Codes quantised blocks from another JPEG under that JPEG's own quantisation tables, so they need
// no new quantisation. Init prepares the destination and an encoder without pixels, writeHeader
// installs the tables and writes the header once, and encodeMcu then takes the MCUs one by one.
// Finishing ends the stream and decides whether the result counts. The countdown in mcusLeft tells
// a complete scan from a short one, and calls out of order are recorded as failures in the
// encoder's output.
struct CropEncoder final : CropSink {
  // The quality shapes only tables that the source's own replace.
  const EncOption option = EncOption::withQuality(95);
  ReplacingFile file;  // declared before the encoder, which writes into it
  OwnedEncoder encoder;
  bool hasHeader = false;
  uint32_t mcusLeft = 0;

  bool writeHeader(const uint16_t* const* quantTables, const uint32_t* tableNumbers) override {
    // The flag is set before the tables are checked, so a refused header cannot be tried again.
    if (std::exchange(hasHeader, true)) return refuse();
    for (EncComponent& component : encoder->frame.components()) {
      const uint32_t number = tableNumbers[component.index];
      // Only the tables that a component refers to are looked at; other entries may be null.
      if (number >= kQuantTableCount || quantTables[number] == nullptr) return refuse();
      const std::span table(quantTables[number], kBlockArea);
      // The encoder's table values are 8 bits wide. An entry of 256 or more would be cut by the
      // copy below and change the picture, so the crop is refused.
      if (std::ranges::max(table) > UINT8_MAX) return refuse();
      component.quantTable = static_cast<uint8_t>(number);
      std::ranges::copy(table, encoder->tables.quant[number].values.begin());
    }
    return __ruv_jpeg_enc_make_header(encoder.get());
  }

  bool encodeMcu(const int16_t* const* blocks) override {
    if (!hasHeader || mcusLeft == 0) return refuse();
    --mcusLeft;
    return __ruv_jpeg_enc_encode_1mcu_blk(encoder.get(), blocks);
  }

  bool refuse() const { return encoder->output.fail(NALVO_ENCODE_BAD_ARGUMENT); }
};

CropEncoder* njpeg_crop_encoder_init(const void* output, const int64_t* capacity, int32_t width,
                                     int32_t height, int32_t colorType, int32_t toMemory) {
  constexpr const char* kName = "njpeg_crop_encoder_init";
  auto crop = tryMake<CropEncoder>();
  // A capacity is required for memory only; for a file it is never read.
  if (!crop || (toMemory && capacity == nullptr)) return kEncodeLog.fail(nullptr, kName, 9021);
  EncDest dest;
  if (toMemory) {
    dest = EncDest::toMemory(static_cast<uint8_t*>(const_cast<void*>(output)), *capacity);
  } else {
    if (!crop->file.open(static_cast<const char*>(output))) {
      return kEncodeLog.fail(nullptr, kName, 9040);
    }
    dest = EncDest::toFile(crop->file.stream());
  }
  RawInfo raw = describePicture(nullptr, width, height, colorType);
  crop->encoder.reset(__ruv_jpeg_enc_initiaize(&raw, &dest, &crop->option));
  if (!crop->encoder) {
    logReason(kName, "pJEInfo fail!!", 9051);
    return nullptr;  // and the path stays as it was
  }
  // A scan of 10 MCUs by 8 rows starts the count at 80.
  crop->mcusLeft = crop->encoder->scan.mcusPerRow * crop->encoder->scan.mcuRows;
  return crop.release();
}

int njpeg_crop_encoder_make_header(CropEncoder* encoder, const uint16_t* const tables[4],
                                   const uint32_t* tableNumbers) {
  return encoder && tables && tableNumbers && encoder->writeHeader(tables, tableNumbers);
}

int njpeg_crop_encoder_enc(CropEncoder* encoder, const int16_t* const* blocks) {
  return encoder && blocks && encoder->encodeMcu(blocks);
}

int nalvo::encode::finishCropEncoder(CropEncoder* encoder, uint8_t** block, int64_t* length,
                                     bool decoded) {
  // Takes ownership, so the encoder is gone after this call whatever it returns.
  const std::unique_ptr<CropEncoder> crop(encoder);
  if (!crop) {
    return kEncodeLog.failPrinting(0, "[%s:%d] - pEncInfo is NULL", "njpeg_crop_encoder_destroy",
                                   9128);
  }
  const EncDest& output = crop->encoder->output;
  // The end mark comes before the check of the output because writing it can fail too.
  __ruv_jpeg_enc_make_end_mark(crop->encoder.get());
  const bool whole = output.ok() && crop->mcusLeft == 0;
  if (output.kind == DestKind::Memory) {
    // The block goes back even when the stream is incomplete, since it may no longer be the one
    // that init was given.
    if (block != nullptr) *block = output.buffer;
    if (length != nullptr) *length = output.total;
    return whole;
  }
  // The file has to be settled in either case, so keep runs first. A short stream then returns 0
  // whatever keep returned.
  return crop->file.keep(whole && decoded) && whole;
}

int njpeg_crop_encoder_destroy(CropEncoder* encoder, uint8_t** block, int64_t* length) {
  return finishCropEncoder(encoder, block, length, /*decoded=*/true);
}
