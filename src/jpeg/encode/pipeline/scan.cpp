// The scan script and the geometry of a scan.
#include "jpeg/encode/pipeline/scan.h"

#include "core/checked.h"
#include "jpeg/encode/state/log.h"

namespace nalvo::encode {
namespace {

// Decides which scans an encode has and how each one divides into MCUs. The script builders append
// entries and pass on the next free place; the pass record then selects one entry as the current
// scan. From that entry and the measured component sizes follow the MCU counts and the block order
// within an MCU. The counts for a single iMCU row depend on the row number too, so they are worked
// out again at each advance.
constexpr uint32_t kLuma = 0;
constexpr uint32_t kCb = 1;
constexpr uint32_t kCr = 2;
constexpr uint32_t kLastCoarseTerm = 5;

// The coarsest luma terms come first, chroma needs fewer steps, and the last bit of luma, which is
// the largest scan, comes last.
EncScanEntry* fillScript(EncScanEntry* entry, uint32_t componentCount) {
  // `entry` is captured by reference, so these scans move the same cursor as the calls below. A
  // picture with one component gets none of them.
  const auto chromaScans = [&](uint32_t previousBit, uint32_t lowestBit) {
    if (componentCount == 1) return;
    entry = njpeg_fill_a_scan(entry, kCr, 1, kLastCoefficient, previousBit, lowestBit);
    entry = njpeg_fill_a_scan(entry, kCb, 1, kLastCoefficient, previousBit, lowestBit);
  };
  // DC values go out without their lowest bit, which the second DC scan adds.
  entry = njpeg_fill_dc_scans(entry, componentCount, 0, 1);
  entry = njpeg_fill_a_scan(entry, kLuma, 1, kLastCoarseTerm, 0, 2);
  chromaScans(0, 1);
  entry = njpeg_fill_a_scan(entry, kLuma, kLastCoarseTerm + 1, kLastCoefficient, 0, 2);
  // This refines both luma bands at once, so it must follow the two scans that sent them down to
  // bit 2. A luma coefficient of 13 is known as 3 after its first scan, as 6 after this one and as
  // 13 after the last.
  entry = njpeg_fill_a_scan(entry, kLuma, 1, kLastCoefficient, 2, 1);
  entry = njpeg_fill_dc_scans(entry, componentCount, 1, 0);
  chromaScans(1, 0);
  return njpeg_fill_a_scan(entry, kLuma, 1, kLastCoefficient, 1, 0);
}

}  // namespace

// Writes at `entry` without knowing where the array ends; the caller must have room for each scan
// it adds.
EncScanEntry* njpeg_fill_a_scan(EncScanEntry* entry, uint32_t component, uint32_t firstTerm,
                                uint32_t lastTerm, uint32_t previousBit, uint32_t lowestBit) {
  *entry = {1, {component}, firstTerm, lastTerm, previousBit, lowestBit};
  return entry + 1;
}

EncScanEntry* njpeg_fill_scans(EncScanEntry* entry, uint32_t count, uint32_t firstTerm,
                               uint32_t lastTerm, uint32_t previousBit, uint32_t lowestBit) {
  for (uint32_t component = 0; component < count; ++component) {
    entry = njpeg_fill_a_scan(entry, component, firstTerm, lastTerm, previousBit, lowestBit);
  }
  return entry;
}

EncScanEntry* njpeg_fill_dc_scans(EncScanEntry* entry, uint32_t count, uint32_t previousBit,
                                  uint32_t lowestBit) {
  // Too many components for one scan get a DC scan each.
  if (count > kMaxComponents) return njpeg_fill_scans(entry, count, 0, 0, previousBit, lowestBit);
  *entry = {count, {kLuma, kCb, kCr}, 0, 0, previousBit, lowestBit};
  return entry + 1;
}

EncScanEntry* njpeg_simple_progression(JEInfo* encoder) {
  EncScanEntry* const script = encoder->progression.script.data();
  // The script has 10 scans for three components and 6 for one.
  encoder->progression.scanCount = fillScript(script, encoder->frame.componentCount) - script;
  return script;
}

void njpeg_select_scan_parameters(JEInfo* encoder) {
  const EncProgression& progression = encoder->progression;
  // Without a script the scan count is 0, so even scan number 0 takes the other branch: one scan
  // of all components with all coefficients at full precision.
  if (progression.pass.scanNumber < progression.scanCount) {
    encoder->scan.entry = progression.script[progression.pass.scanNumber];
  } else {
    encoder->scan.entry = {
        encoder->frame.componentCount, {kLuma, kCb, kCr}, 0, kLastCoefficient, 0, 0};
  }
}

int __ruv_jpeg_enc_setup_scan(JEInfo* encoder) {
  EncFrame& frame = encoder->frame;
  EncScan& scan = encoder->scan;
  const bool interleaved = scan.entry.componentCount > 1;
  const EncComponent& first = frame.componentSlots[scan.entry.componentSlots[0]];
  // In an interleaved scan an MCU holds h by v blocks of each component; alone, a component has
  // MCUs of one block and no dummies. For a width of 20 with luma at h = 2, an interleaved row has
  // 2 MCUs, while luma alone has 3.
  scan.mcusPerRow = interleaved ? ceilDiv(frame.width, frame.mcuPixelWidth()) : first.widthInBlocks;
  scan.mcuRows = interleaved ? frame.imcuRows : first.heightInBlocks;
  scan.blocksPerMcu = 0;
  for (const uint32_t index : scan.entry.components()) {
    EncComponent& component = frame.componentSlots[index];
    component.mcuWidth = interleaved ? component.h : 1;
    component.mcuHeight = interleaved ? component.v : 1;
    const uint32_t blocks = component.mcuWidth * component.mcuHeight;
    // Tested before the fill, so that componentOfBlock is not written past the permitted number of
    // blocks.
    if (scan.blocksPerMcu + blocks > kMaxBlocksPerMcu) {
      logReason("__ruv_jpeg_enc_setup_scan", "excess MAX_BLOCKS_IN_MCU!!", 3562);
      return encoder->output.fail(NALVO_ENCODE_UNSUPPORTED_LAYOUT);
    }
    // Records the component of each block in coding order. With luma at 2 by 2 and two chroma
    // components this gives 0, 0, 0, 0, 1, 2.
    std::fill_n(scan.componentOfBlock.begin() + scan.blocksPerMcu, blocks, component.index);
    scan.blocksPerMcu += blocks;
  }
  return 1;
}

int njpeg_per_scan_setup(JEInfo* encoder) { return __ruv_jpeg_enc_setup_scan(encoder); }

int __ruv_jpeg_enc_setup_imcu(JEInfo* encoder) {
  const EncScanEntry& scan = encoder->scan.entry;
  EncCoefState& progress = encoder->progress;
  const EncComponent& first = encoder->frame.componentSlots[scan.componentSlots[0]];
  // A component on its own has one MCU row for each of its block rows. With 3 block rows and v =
  // 2, the first iMCU row has 2 of them and the second has 1.
  progress.mcuRowsInImcuRow =
      scan.componentCount > 1 ? 1 : rowsInside(first.heightInBlocks, first.v, progress.imcuRow);
  for (EncComponent& component : encoder->frame.components()) {
    // Counted in sample rows: a height of 20 with 16 rows to an iMCU row gives 16, then 4, and 0
    // once the picture is done.
    component.rowsInImcuRow =
        rowsInside(component.height, component.paddedRows(), progress.imcuRow);
  }
  return 1;
}

void advanceImcuRow(JEInfo& encoder) {
  ++encoder.progress.imcuRow;
  // The row counts belong to one iMCU row and would be stale without this. After the last row they
  // become 0.
  __ruv_jpeg_enc_setup_imcu(&encoder);
}

}  // namespace nalvo::encode
