// Sharing between decoders, their snapshot tables, and their release.
#include "jpeg/state/jpeg_info.h"

#include <algorithm>
#include <utility>

#include "nalvo/jpeg_decode.h"

namespace nalvo::jpeg {

// Lets one decoder start from another's parsed header and snapshots, and controls how long those
// snapshots and the decoders live. Parsed records are copied, while derived tables and the
// snapshot map are shared by pointer; `snapshots.owned` stays untouched, so freeing the borrower
// never frees the lender's map.
void JpegInfo::shareHeaderOf(const JpegInfo& kept) {
  frame = kept.frame;
  markers = kept.markers;
  tables = kept.tables;
  scan = kept.scan;
  restartInterval = kept.restartInterval;
  entropy.tables = kept.entropy.tables;
  snapshots.interval = kept.snapshots.interval;
  snapshots.map = kept.snapshots.map;
}

SnapshotTable* _createEntropyState(JpegInfo* jpeg) {
  if (!jpeg || jpeg->snapshots.interval == 0) return nullptr;
  Snapshots& snapshots = jpeg->snapshots;
  if (!snapshots.map) {
    snapshots.owned = tryMake<SnapshotMap>();
    snapshots.map = snapshots.owned.get();
    if (!snapshots.map) return nullptr;
  }
  // A borrowed map is used as it stands, so a new table may land in the lender's map.
  SnapshotTable& table = (*snapshots.map)[snapshots.slot];
  if (table) return &table;

  const uint32_t rows = jpeg->frame.isProgressive() ? jpeg->frame.imcuRows() : jpeg->scan.mcuRows;
  const uint32_t columns = jpeg->scan.mcusPerRow / snapshots.interval + 1;
  if (!table.entries.allocateZeroed(CheckedSize(rows) * columns)) return nullptr;
  table.rows = rows;
  table.columns = columns;
  return &table;
}

void _deleteEntropyState(JpegInfo* jpeg) {
  if (!jpeg) return;
  // The map may point into `owned`, so it must not outlive the reset.
  jpeg->snapshots.map = nullptr;
  jpeg->snapshots.owned.reset();
}

void _deleteEntropyStateForProg(JpegInfo* jpeg) { _deleteEntropyState(jpeg); }

bool snapshotsAreComplete(const JpegInfo& jpeg) {
  if (!jpeg.snapshots.exist()) return false;
  const SnapshotTable& table = (*jpeg.snapshots.map)[0];
  // The table can have a spare last column: 32 MCUs at interval 16 give 3 columns, but only MCUs 0
  // and 16 start an interval, so 2 are checked.
  const uint32_t used = ceilDiv(jpeg.scan.mcusPerRow, jpeg.snapshots.interval);
  for (uint32_t row = 0; row < table.rows; ++row) {
    const std::span<const EntropyState> entries(table.find(row, 0), used);
    if (!std::all_of(entries.begin(), entries.end(), [](auto& entry) { return entry.valid; })) {
      return false;
    }
  }
  return true;
}

void DRUVJ_DeleteDecoderInfo(JpegInfo* jpeg) {
  if (!jpeg) return;
  JpegInfo emptied;
  emptied.job = jpeg->job;
  // Chosen before the move below, which frees the attachment.
  emptied.reader = jpeg->attachment ? nullptr : jpeg->reader;  // an attachment may own the reader
  *jpeg = std::move(emptied);
}

void DRUVJ_RegionDeleteDecoderInfo(JpegInfo* jpeg) { DRUVJ_DeleteDecoderInfo(jpeg); }

int DRUVJ_DestroyJpegInfo(DecInfo* job) {
  if (!job) return 0;
  JpegInfo* kept = keptDecoderOf(*job);
  // Cleared for a child too, so a second call finds nothing to delete and still returns 1.
  job->jpeg.keptDecoder = nullptr;
  if (kept && kept->job == job) delete kept;  // a child only borrows its parent's
  return 1;
}

}  // namespace nalvo::jpeg

int NALVODRUV_DestroyJpegInfo(DecInfo* job) { return nalvo::jpeg::DRUVJ_DestroyJpegInfo(job); }
