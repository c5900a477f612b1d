// Recording, saving and loading the scans of a progressive image.
#include "jpeg/entropy/scan_info.h"

#include <algorithm>

#include "jpeg/entropy/imcu_geometry.h"
#include "jpeg/entropy/stream_state.h"

namespace nalvo::jpeg {

// Lets several scans share one decoder by swapping each scan's header, restart interval, block
// tables and stream position in and out of it. A record must be saved again after its scan has
// been read further, or the next load returns to the old position. The remaining functions size
// the coefficient storage, copy records from a kept decoder and check a scan's tables.
void DRUVJ_SetupScanInfo(JpegInfo* jpeg, std::unique_ptr<ScanInfo>* slot) {
  *slot = tryMake<ScanInfo>(
      ScanInfo{jpeg->scan, jpeg->restartInterval, jpeg->entropy.blocks, captureStream(*jpeg)});
}

void DRUVJ_SaveScanInfo(JpegInfo* jpeg, ScanInfo* record) {
  if (record) record->stream = captureStream(*jpeg);
}

int DRUVJ_LoadScanInfo(JpegInfo* jpeg, const ScanInfo* record) {
  if (!record) return 0;
  jpeg->scan = record->scan;
  jpeg->restartInterval = record->restartInterval;
  jpeg->entropy.blocks = record->blocks;
  DRUVJ_SetupiMcu(jpeg);
  // A failure here leaves the recorded scan, interval and blocks already in place, so the decoder
  // no longer matches the scan it had before.
  return restoreStream(*jpeg, record->stream);
}

bool allocateCoefficientRows(JpegInfo& jpeg) {
  CoefficientRows& rows = jpeg.progressive.rows;
  uint32_t blockCount = 0;
  for (uint32_t index = 0; index < jpeg.frame.componentCount; ++index) {
    const ComponentInfo& component = jpeg.frame.components[index];
    rows.planeStart[index] = blockCount;
    rows.blocksPerRow[index] = jpeg.frame.mcuColumns() * component.h;
    // With 10 MCU columns and 2x2, 1x1 and 1x1 sampling, the planes start at blocks 0, 40 and 50,
    // and 60 blocks are allocated: one iMCU row.
    blockCount += rows.blocksPerRow[index] * component.v;
  }
  return rows.blocks.allocate(blockCount) && rows.nonzero.allocate(blockCount);
}

bool adoptScans(JpegInfo& jpeg, const JpegInfo& kept, uint32_t count) {
  ProgressiveState& progressive = jpeg.progressive;
  count = std::min(count, kept.progressive.scanCount);
  // The loop counts in scanCount itself, so after a failed copy it covers only records that exist.
  for (progressive.scanCount = 0; progressive.scanCount < count; ++progressive.scanCount) {
    auto& record = progressive.scans[progressive.scanCount];
    record = tryMake<ScanInfo>(*kept.progressive.scans[progressive.scanCount]);
    if (!record) return false;
  }
  jpeg.frame = kept.frame;
  // Reads the quantisers through the frame, so the frame must be copied first.
  loadMultipliers(jpeg);
  return true;
}

void loadMultipliers(JpegInfo& jpeg) {
  for (uint32_t index = 0; index < jpeg.frame.componentCount; ++index) {
    const auto& quantizers = jpeg.frame.components[index].quantizers;
    if (quantizers) jpeg.output.loadQuantization(index, quantizers->data());
  }
}

bool scanHasAllTables(const JpegInfo& jpeg) {
  return everyBlockHas(jpeg, &BlockCoding::dc) && everyBlockHas(jpeg, &BlockCoding::ac);
}

bool everyBlockHas(const JpegInfo& jpeg, const DerivedTbl* BlockCoding::*table) {
  const McuCoding& blocks = jpeg.entropy.blocks;
  return std::all_of(blocks.begin(), blocks.begin() + jpeg.scan.blocksInMcu,
                     [table](const BlockCoding& block) { return block.*table != nullptr; });
}

}  // namespace nalvo::jpeg
