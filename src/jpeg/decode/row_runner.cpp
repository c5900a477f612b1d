// Choosing and running row loops.
#include "jpeg/decode/row_runner.h"

#include "jpeg/decode/progressive_scans.h"

namespace nalvo::jpeg {

// Picks the row loop for a decoder and runs it until a row limit, the end, an error or a cancel.
// The choice goes by precedence: replayed scans first, then a reduced scale, then snapshots, then
// a region. The exported entry points check the decoder, settle on a loop and pass it to runRows,
// while scanToEnd steps over the remaining iMCU rows by itself and delivers no pixels.
RowLoopFunc rowLoopFor(const JpegInfo& jpeg) {
  const bool fullScale = jpeg.output.plan.scale.index == Scale::kFull;
  if (replaysScans(jpeg)) return fullScale ? DRUVJ_ProgProcessData : DRUVJ_ProgProcessData_resize;
  if (!fullScale) return DRUVJ_ProcessData_resize;
  if (jpeg.startsFromSnapshots()) return DRUVJ_ProcessDataRegion;
  return jpeg.job->region.enabled ? DRUVJ_ProcessDataPartial : DRUVJ_ProcessData;
}

RowResult runRows(JpegInfo& jpeg, RowLoopFunc rowLoop, uint32_t rowLimit) {
  // The jump happens only while the decoder stands at iMCU row 0, so a later call with a higher
  // limit continues where the last one stopped.
  if (jpeg.startsFromSnapshots() && jpeg.imcuRow == 0) {
    startAtImcuRow(jpeg, firstNeededImcuRow(jpeg));
  }
  // The limit is tested between steps. A step that yields several rows can carry `scaledRow` past
  // it.
  return runRowsWhile(jpeg, rowLoop, [&] { return jpeg.output.scaledRow < rowLimit; });
}

RowResult scanToEnd(JpegInfo& jpeg) {
  // This is also the answer when no iMCU row is left to scan.
  RowResult result = RowResult::End;
  while (jpeg.imcuRow < jpeg.frame.imcuRows()) {
    if (cancelRequested(*jpeg.job)) return RowResult::Error;
    result = jpeg.frame.isProgressive() ? DRUVJ_ProgProcessDataScan(&jpeg, nullptr, nullptr, 0)
                                        : scanImcuRow(jpeg, ScanMode::Snapshots);
    if (endsTheDecode(result)) break;
  }
  return result;
}

RowResult DRUVJ_Decode_Dualcore_1to1(DecInfo* /*job*/, OutputTarget* /*target*/, JpegInfo* jpeg,
                                     uint32_t rowLimit) {
  return jpeg ? runRows(*jpeg, rowLoopFor(*jpeg), rowLimit) : RowResult::Error;
}

RowResult DRUVJ_Decode_Dualcore_Nto1(DecInfo* /*job*/, OutputTarget* /*target*/, JpegInfo* jpeg,
                                     uint32_t rowLimit, uint32_t scaleIndex) {
  // The scale comes from the caller here, not from the decoder's plan as in rowLoopFor.
  if (!jpeg || jpeg->frame.isProgressive()) return RowResult::Error;
  const bool fullScale = scaleIndex == Scale::kFull;
  return runRows(*jpeg, fullScale ? DRUVJ_ProcessDataPartial : DRUVJ_ProcessData_resize, rowLimit);
}

RowResult DRUVJ_Decode_Dualcore_Nowait(DecInfo* /*job*/, OutputTarget* /*target*/, JpegInfo* jpeg,
                                       uint32_t rowLimit, uint32_t scaleIndex) {
  // Pending does not count as an end in endsTheDecode, so a caller can tell an untouched image
  // from a failed one.
  if (!jpeg || jpeg->frame.isProgressive()) return RowResult::Pending;
  const bool fullScale = scaleIndex == Scale::kFull;
  return runRows(*jpeg, fullScale ? DRUVJ_ProcessData : DRUVJ_ProcessData_resize, rowLimit);
}

RowResult DRUVJ_Decode_Dualcore_8to1() { return RowResult::Pending; }

}  // namespace nalvo::jpeg
