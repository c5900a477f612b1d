// The steps from a RawInfo to an encoder.
#include "jpeg/encode/pipeline/setup.h"

#include "core/memory.h"
#include "jpeg/encode/dct/quantizers.h"
#include "jpeg/encode/entropy/huffman_tables.h"
#include "jpeg/encode/entropy/progressive_coder.h"
#include "jpeg/encode/input/layouts.h"
#include "jpeg/encode/pipeline/compress.h"
#include "jpeg/encode/pipeline/scan.h"
#include "jpeg/encode/state/log.h"
#include "jpeg/encode/state/rounding.h"
#include "jpeg/encode/state/tracked_memory.h"

namespace nalvo::encode {
namespace {

// Turns a picture description, a destination and options into an encoder that is ready for its
// first row. The layout found for the color type supplies the components and the reader; the frame
// is checked before memory is taken for it. Component sizes come next, then sample and block
// arrays, Huffman tables and the first scan, each step resting on the ones before. The destination
// is adopted after that, and baseline encodes get their restart intervals last. Failures are
// recorded in the encoder's output and copied to the RawInfo, as a failed encoder is not handed
// out.
constexpr uint32_t kMaxSamplingFactor = 2;
constexpr uint32_t kShortRestartInterval = 4;

bool failSetup(JEInfo& encoder, NalvoEncodeError error, const char* reason, int site) {
  logReason("__ruv_jpeg_enc_initail_setup", reason, site);
  return encoder.output.fail(error);
}

JEInfo* failCreation(RawInfo& raw, NalvoEncodeError error, const char* reason, int site) {
  logReason("__ruv_jpeg_enc_initiaize", reason, site);
  // The caller gets no encoder to ask, so the reason goes into the RawInfo.
  raw.error = error;
  return nullptr;
}

bool checkFrame(JEInfo& encoder) {
  const EncFrame& frame = encoder.frame;
  // For a band, the announced height is that of the whole picture, so both heights have to be
  // within range.
  if (!isEncodableSize(frame.width, frame.height) ||
      !isEncodableSize(frame.width, frame.announcedHeight)) {
    return failSetup(encoder, NALVO_ENCODE_SIZE_OUT_OF_RANGE, "invalid Image size!!", 2148);
  }
  if (frame.componentCount > kMaxComponents) {
    return failSetup(encoder, NALVO_ENCODE_UNSUPPORTED_LAYOUT, "too many component!!", 2155);
  }
  if (frame.maxH > kMaxSamplingFactor || frame.maxV > kMaxSamplingFactor) {
    return failSetup(encoder, NALVO_ENCODE_UNSUPPORTED_LAYOUT, "big sampling factor!!", 2263);
  }
  return true;
}

void describeFrame(JEInfo& encoder, const RawInfo& raw, const InputLayout& layout) {
  EncFrame& frame = encoder.frame;
  frame.width = raw.width;
  frame.height = raw.height;
  // A band has its own height for the work, but announces the height of the picture it belongs to.
  frame.announcedHeight = raw.isBand != 0 ? raw.fullHeight : raw.height;
  frame.colorType = layout.type;
  frame.progressive = raw.progressive != 0;
  frame.componentCount = layout.componentCount;
  for (uint8_t index = 0; index < layout.componentCount; ++index) {
    const bool isLuma = index == 0;
    const uint8_t tables = isLuma ? kLumaTables : kChromaTables;
    // Luma carries the sampling factors of the layout and chroma is always 1 by 1, so chroma is
    // the part that gets reduced. The ids are 1, 2 and 3.
    __ruv_jpeg_enc_set_component_info(&encoder, index, /*id=*/index + 1, isLuma ? layout.lumaH : 1,
                                      isLuma ? layout.lumaV : 1, tables, tables, tables);
  }
}

void measureComponent(const EncFrame& frame, EncComponent& component) {
  // Needs the final maxH and maxV, so all components must have been described. For a frame 17 wide
  // with maxH = 2, a chroma component with h = 1 is 9 samples and 2 blocks wide.
  component.width = ceilDiv(frame.width * component.h, frame.maxH);
  component.height = ceilDiv(frame.height * component.v, frame.maxV);
  component.widthInBlocks = ceilDiv(component.width, kBlockSide);
  component.heightInBlocks = ceilDiv(component.height, kBlockSide);
}

bool allocateSamples(JEInfo& encoder, EncComponent& component) {
  component.samples.rows = __ruv_jpeg_enc_alloc_sample_arry(&encoder, component.paddedWidth(),
                                                            component.paddedRows(), nullptr);
  const ColorType type = encoder.frame.colorType;
  // For these two color types, chroma also gets two rows at the full width of the frame.
  if (component.index > 0 && (type == ColorType::Rgba8888 || type == ColorType::Bgra8888)) {
    component.samples.fullResolution =
        __ruv_jpeg_enc_alloc_sample_arry(&encoder, encoder.frame.width, 2, nullptr);
  }
  // One test covers both allocations above.
  return encoder.output.ok() || failSetup(encoder, NALVO_ENCODE_OUT_OF_MEMORY,
                                          "__ruv_jpeg_enc_alloc_sample_arry Fail!!", 2311);
}

bool allocateBlocks(JEInfo& encoder, EncComponent& component) {
  EncVirtBarray& blocks = component.blocks;
  // Later progressive scans return to the blocks, so the whole picture is kept, rounded up to
  // whole MCUs to hold the dummy blocks: 3 blocks with h = 2 take 4. A baseline encode needs the
  // room of one batch, 32 blocks a row for h = 2.
  if (encoder.frame.progressive) {
    blocks.blocksPerRow = njpeg_round_up(component.widthInBlocks, component.h);
    blocks.rowCount = njpeg_round_up(component.heightInBlocks, component.v);
  } else {
    blocks.blocksPerRow = kMcusPerBatch * component.h;
    blocks.rowCount = component.v;
  }
  blocks.rowsAtOnce = component.v;
  blocks.rows = __ruv_jpeg_enc_alloc_block_arry(&encoder, blocks.blocksPerRow, blocks.rowCount, 0);
  return blocks.rows != nullptr ||
         failSetup(encoder, NALVO_ENCODE_OUT_OF_MEMORY, kAllocationFailed, 2347);
}

bool adoptDestination(JEInfo& encoder, const EncDest& dest) {
  EncDest& output = encoder.output;
  if (dest.kind == DestKind::Memory) {
    // Memory is written directly and needs no staging area.
    output = EncDest::toMemory(dest.buffer, dest.capacity);
    return true;
  }
  output = dest.kind == DestKind::File ? EncDest::toFile(dest.file)
                                       : EncDest::toStream(dest.callback, dest.callbackContext);
  // Allocated after `output` has been replaced, since the replacement would wipe out a failure
  // recorded earlier. The result is judged by output.ok().
  output.buffer = static_cast<uint8_t*>(__ruv_enc_fake_malloc(&encoder, kStagingBytes));
  output.capacity = kStagingBytes;
  return output.ok();
}

// Every MCU row starts a restart interval, so that bands can be coded apart and simply joined. A
// band after the first opens with the marker that ends the intervals above it.
void setUpRestarts(JEInfo& encoder, const RawInfo& raw) {
  const uint32_t mcusPerRow = encoder.scan.mcusPerRow;
  // The interval divides the MCU row in either case: 12 MCUs give intervals of 4, while 10 give a
  // single interval of 10.
  const uint32_t interval =
      mcusPerRow % kShortRestartInterval == 0 ? kShortRestartInterval : mcusPerRow;
  EncRestartState& restart = encoder.restart;
  restart.interval = static_cast<int32_t>(interval);
  restart.mcuCounter = EncRestartState::kBeforeFirstMcu;
  if (raw.isBand != 0 && raw.continuesBand != 0) {
    // The division drops a remainder, so a continuing band is taken to start on an MCU row.
    const uint32_t mcuRowsAbove =
        static_cast<uint32_t>(raw.firstRow) / encoder.frame.mcuPixelHeight();
    // Markers count from 0, so the one that ends the last interval above has the number of those
    // intervals less 1. With 10 MCU rows above and 3 intervals in each, that is 29.
    restart.nextNumber = mcuRowsAbove * (mcusPerRow / interval) - 1;
    restart.mcuCounter = 0;
  }
}

}  // namespace

void __ruv_jpeg_enc_set_component_info(JEInfo* encoder, uint8_t index, uint8_t id, uint8_t h,
                                       uint8_t v, uint8_t quantTable, uint8_t dcTable,
                                       uint8_t acTable) {
  // An index beyond the slots is ignored here; checkFrame then rejects the frame by its component
  // count.
  if (index >= kMaxComponents) return;
  EncFrame& frame = encoder->frame;
  EncComponent& component = frame.componentSlots[index];
  component.id = id;
  component.index = index;
  component.h = h;
  component.v = v;
  component.quantTable = quantTable;
  component.dcTable = dcTable;
  component.acTable = acTable;
  // The maxima only grow, so describing a component again with smaller factors does not lower
  // them.
  frame.maxH = std::max<uint32_t>(frame.maxH, h);
  frame.maxV = std::max<uint32_t>(frame.maxV, v);
}

int __ruv_jpeg_enc_initail_setup(JEInfo* encoder) {
  // Comes before the allocations and before the loop over the components, which relies on their
  // number being within the slots.
  if (!checkFrame(*encoder)) return 0;
  __ruv_jpeg_enc_set_quality(encoder);
  EncFrame& frame = encoder->frame;
  frame.imcuRows = ceilDiv(frame.height, frame.mcuPixelHeight());
  for (EncComponent& component : frame.components()) {
    measureComponent(frame, component);
    if (!allocateSamples(*encoder, component) || !allocateBlocks(*encoder, component)) return 0;
  }
  if (!__ruv_jpeg_enc_prepare_huffman_code(encoder)) return 0;
  // The entropy coder keeps the address of `output`, which stays valid when adoptDestination later
  // assigns new contents to it.
  encoder->entropy.dest = &encoder->output;

  // The script must exist before a scan is selected, or the baseline scan would be chosen.
  if (frame.progressive) njpeg_simple_progression(encoder);
  njpeg_select_scan_parameters(encoder);
  if (!__ruv_jpeg_enc_setup_scan(encoder)) {
    return failSetup(*encoder, NALVO_ENCODE_UNSUPPORTED_LAYOUT, "__ruv_jpeg_enc_setup_scan Fail!!",
                     2402);
  }
  __ruv_jpeg_enc_setup_imcu(encoder);
  // A progressive encode counts the symbols of scan 0 while it reads the picture, so its coder
  // starts here in statistics mode. njpeg_prepare_for_pass relies on this for the first pass.
  return !frame.progressive || njpeg_start_pass_phuff(encoder, /*gatherStatistics=*/1);
}

JEInfo* __ruv_jpeg_enc_initiaize(RawInfo* raw, const EncDest* dest, const EncOption* option) {
  // Holds the encoder through the early returns below; release() at the end hands ownership to the
  // caller.
  OwnedEncoder encoder(allocateRecord<JEInfo>().release());
  if (!encoder) {
    return failCreation(*raw, NALVO_ENCODE_OUT_OF_MEMORY, "pJEInfo malloc fail!!", 1806);
  }
  const InputLayout* layout = findLayout(raw->colorType);
  if (layout == nullptr || layout->reader == nullptr) {
    return failCreation(*raw, NALVO_ENCODE_UNSUPPORTED_COLOR_TYPE, "Invaild Input ColorSpace!!",
                        1871);
  }
  describeFrame(*encoder, *raw, *layout);
  encoder->tables.quality = option->quality;
  // The encoder keeps the pointer itself, so `option` must stay alive as long as the tables may be
  // read from it.
  encoder->tables.optimal = option->hasOptimalTables != 0 ? option : nullptr;
  encoder->readRows = layout->reader;
  encoder->compressRows = encoder->frame.progressive ? __ruv_jpeg_enc_compress_first_pass
                                                     : __ruv_jpeg_enc_compress_data;
  // Setup runs first, because adopting the destination replaces the output record. Whichever step
  // fails, the reason is read from that record.
  if (!__ruv_jpeg_enc_initail_setup(encoder.get()) || !adoptDestination(*encoder, *dest)) {
    return failCreation(*raw, encoder->output.failure, "__ruv_jpeg_enc_initail_setup fail!!", 2034);
  }
  encoder->source = placePlanes(*raw, *layout);
  // Uses the MCUs per row that the scan set-up has worked out, so it cannot come earlier.
  if (!encoder->frame.progressive) setUpRestarts(*encoder, *raw);
  return encoder.release();
}

// Accepts an error number and does nothing with it.
void ruv_SetError(int32_t /*error*/) {}

}  // namespace nalvo::encode
