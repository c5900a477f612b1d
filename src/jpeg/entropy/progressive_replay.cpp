// The replay: load a scan, read its MCU rows of this iMCU row, save it, and so on with the next.
#include "jpeg/entropy/progressive_replay.h"

#include <cstring>

#include "core/log.h"
#include "jpeg/entropy/imcu_geometry.h"
#include "jpeg/entropy/progressive_mcu.h"
#include "jpeg/entropy/scan_info.h"
#include "jpeg/reconstruct/progressive_idct.h"

namespace nalvo::jpeg {
namespace {

// Builds the coefficients of one iMCU row from all scans, then transforms them. Each scan's
// reading state is loaded from its record, advanced by this row and saved again, so without
// snapshots the rows must be taken in order. The scans add to the same blocks and nonzero masks in
// jpeg.progressive.rows, which are cleared first. Recording runs the same replay but ends without
// a transform.
constexpr int32_t kFirstPickingSampleSize = 16;

McuRun runOf(const JpegInfo& jpeg, uint32_t mcuRow, IndexRange columns) {
  const CoefficientRows& rows = jpeg.progressive.rows;
  McuRun run{.count = columns.size()};
  size_t block = 0;
  for (uint32_t i = 0; i < jpeg.scan.componentCount; ++i) {
    const ScanComponent& component = jpeg.scan.components[i];
    for (uint32_t y = 0; y < component.blocksDown; ++y) {
      // Blocks are listed by component, then down, then across, as they are coded. For a component
      // of 2 by 2 blocks and first column 3, the pointers start at block 6 of two rows, with
      // stride 2.
      Block* first =
          rows.row(component.index, mcuRow + y) + size_t{columns.begin} * component.blocksAcross;
      for (uint32_t x = 0; x < component.blocksAcross; ++x, ++block) {
        run.blocks[block] = first + x;
        run.strides[block] = component.blocksAcross;
      }
    }
  }
  // The masks lie parallel to the block buffer, so the offset of the first block is also the index
  // of its mask.
  run.nonzero = &rows.nonzero[run.blocks[0] - rows.blocks.data()];
  return run;
}

// After a tolerated failure, the scan reads no more until it finds a restart marker.
bool replayScan(JpegInfo& jpeg, SnapshotUse use, uint32_t firstSlot) {
  const IndexRange columns =
      use == SnapshotUse::Reload ? columnsFromSnapshot(jpeg) : IndexRange{0, jpeg.scan.mcusPerRow};
  for (uint32_t row = 0; row < jpeg.coef.mcuRows && !columns.empty(); ++row) {
    jpeg.snapshots.slot = firstSlot + row;
    jpeg.mcu = {jpeg.imcuRow * jpeg.scan.mcuRowsPerImcu + row, columns.begin};
    if (decodeProgressiveRun(jpeg, passOf(jpeg.scan), use, runOf(jpeg, row, columns))) continue;
    if (!failureIsTolerated(jpeg)) return false;
    // A table that could not be made is no fault of the data.
    if (use == SnapshotUse::Record && !jpeg.snapshots.find(jpeg.imcuRow, 0)) return false;
    // The following rows are then still counted, which keeps the restart countdown right, but
    // their blocks stay as earlier scans left them.
    jpeg.entropy.coding.outOfData = true;
  }
  return true;
}

// A region at 1/8 is made from the first scan, if that has the DC terms of every component.
uint32_t scansToReplay(const JpegInfo& jpeg, SnapshotUse use) {
  const OutputPlan& plan = jpeg.output.plan;
  // At 1/8 a block gives one sample, for which the DC term is enough. DC refinements are left out
  // too, so the term keeps the precision of the first scan.
  const bool dcOnly = use == SnapshotUse::Reload && plan.scale.index >= Scale::kEighth &&
                      !plan.onePass && !jpeg.frame.firstScanIsPartial();
  return dcOnly ? 1 : jpeg.progressive.scanCount;
}

bool replayScans(JpegInfo& jpeg, SnapshotUse use) {
  ProgressiveState& progressive = jpeg.progressive;
  const CoefficientRows& rows = progressive.rows;
  if (progressive.scanCount == 0 || !rows.nonzero) return false;
  // First AC passes store only some coefficients and refinements build on what is there, so values
  // from the previous iMCU row would mix with this one.
  std::memset(rows.blocks.data(), 0, rows.blocks.span().size_bytes());
  std::memset(rows.nonzero.data(), 0, rows.nonzero.span().size_bytes());
  progressive.outputComponents = jpeg.frame.componentCount;

  uint32_t slot = 0;
  for (uint32_t index = 0; index < scansToReplay(jpeg, use); ++index) {
    ScanInfo* record = progressive.scans[index].get();
    if (!DRUVJ_LoadScanInfo(&jpeg, record)) return false;
    // A DC refinement reads plain bits and needs no table.
    if (passOf(jpeg.scan) == Pass::FirstDc && !everyBlockHas(jpeg, &BlockCoding::dc)) return false;
    // Without an AC table the replay stops but succeeds, and output falls back to one component.
    // The count is set anew for every row above.
    if (jpeg.scan.spectralStart != 0 && !everyBlockHas(jpeg, &BlockCoding::ac)) {
      progressive.outputComponents = 1;
      break;
    }
    // Also without a map, so that a region and the whole picture are made from the same scans.
    if (slot + jpeg.scan.mcuRowsPerImcu > kSnapshotSlots) break;
    if (!replayScan(jpeg, use, slot)) return false;
    DRUVJ_SaveScanInfo(&jpeg, record);
    // Advances by the full row count of the scan, so a scan has the same slots in every iMCU row.
    slot += jpeg.scan.mcuRowsPerImcu;
  }
  return true;
}

bool startsWithNarrowComponent(const JpegInfo& jpeg) {
  // Relies on replayScans having succeeded, which proves that there is a first scan.
  const Scan& first = jpeg.progressive.scans[0]->scan;
  return !first.isInterleaved() && first.mcusPerRow < jpeg.frame.components[0].widthInBlocks;
}

RowResult transformRow(JpegInfo& jpeg, ComponentRows samples) {
  if (decodesBand(jpeg)) return DRUVJ_ProgIDctPartial(&jpeg, samples);
  if (!jpeg.startsFromSnapshots()) return DRUVJ_ProgIDct(&jpeg, samples);
  return jpeg.job->sampleSize < kFirstPickingSampleSize
             ? DRUVJ_RegionProgIDct(&jpeg, samples)
             : DRUVJ_RegionProgIDctMore16(&jpeg, samples);
}

}  // namespace

RowResult DRUVJ_ProgDecodeSingleiMcu(JpegInfo* jpeg, ComponentRows samples) {
  if (jpeg->output.complete() || jpeg->imcuRow >= jpeg->frame.imcuRows()) return RowResult::End;
  const bool resumes = jpeg->startsFromSnapshots();
  const bool needed = imcuRowIsNeeded(*jpeg);
  // A snapshot gives the position directly, so an unneeded row costs no reading. Without snapshots
  // it must still be replayed, to move every scan's state past it.
  if (resumes && !needed) return deliverImcuRow(*jpeg);

  if (!replayScans(*jpeg, resumes ? SnapshotUse::Reload : SnapshotUse::None)) {
    return kJpegLog.fail(RowResult::EntropyError, __func__, resumes ? 12584 : 12624);
  }
  if (startsWithNarrowComponent(*jpeg)) {
    return kJpegLog.fail(RowResult::EntropyError, __func__, 12698);
  }
  if (needed && transformRow(*jpeg, samples) == RowResult::Error) return RowResult::Error;
  return deliverImcuRow(*jpeg);
}

RowResult DRUVJ_ProgDecodeSingleiMcuScan(JpegInfo* jpeg) {
  if (jpeg->imcuRow >= jpeg->frame.imcuRows()) return RowResult::End;
  if (!replayScans(*jpeg, SnapshotUse::Record)) {
    return kJpegLog.fail(RowResult::EntropyError, __func__, 13042);
  }
  return leaveImcuRow(*jpeg);
}

}  // namespace nalvo::jpeg
