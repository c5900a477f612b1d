// Pass control of progressive encodes.
#include "jpeg/encode/pipeline/passes.h"

#include <utility>

#include "jpeg/encode/entropy/progressive_coder.h"
#include "jpeg/encode/markers/segments.h"
#include "jpeg/encode/pipeline/compress.h"
#include "jpeg/encode/pipeline/scan.h"
#include "jpeg/encode/state/tracked_memory.h"

namespace nalvo::encode {

// Steps a progressive encode through its passes, with the pass record in the encoder as the shared
// state. The first pass must already have run over the picture when writeProgressiveScans resets
// the record and closes that pass. Each further pass is then prepared, run over the kept blocks
// and finished, which moves the record on. Two passes are reckoned for each scan: scan 0 has the
// first pass and an output pass, the later ones a statistics and an output pass.
EncPassRecord* njpeg_init_c_master_control(JEInfo* encoder) {
  EncProgression& progression = encoder->progression;
  progression.pass = {};
  progression.pass.totalPasses = 2 * progression.scanCount;
  return &progression.pass;
}

int njpeg_prepare_for_pass(JEInfo* encoder) {
  EncPassRecord& pass = encoder->progression.pass;
  njpeg_select_scan_parameters(encoder);
  njpeg_per_scan_setup(encoder);
  const EncScanEntry& scan = encoder->scan.entry;
  // A scan without Huffman tables has nothing to count. Its statistics pass is skipped but still
  // added to passesDone, or the total of two passes a scan would never be reached.
  if (pass.kind == PassKind::Statistics && !scan.usesDcTable() && !scan.usesAcTable()) {
    pass.kind = PassKind::Output;
    ++pass.passesDone;
  }
  // Worked out after a possible skip, which changes passesDone. With 10 scans the last pass starts
  // at passesDone = 19.
  pass.isLast = pass.passesDone + 1 == pass.totalPasses;
  if (pass.kind == PassKind::First) return 1;  // the set-up has started it

  // The pass walks the picture from the top again. The set-up of the iMCU row reads both the row
  // number and the scan, so it follows both.
  encoder->progress = {};
  __ruv_jpeg_enc_setup_imcu(encoder);
  if (pass.kind == PassKind::Statistics) {
    return njpeg_start_pass_phuff(encoder, /*gatherStatistics=*/1);
  }
  // The frame header goes out once, ahead of scan 0, and the first step that fails stops the rest.
  return njpeg_start_pass_phuff(encoder, /*gatherStatistics=*/0) &&
         (pass.scanNumber > 0 || njpeg_write_frame_header(encoder)) &&
         njpeg_wirte_scan_header(encoder);
}

void njpeg_finish_pass_master(JEInfo* encoder) {
  // Called while the record still names the pass that is ending.
  encoder->progression.coder->finishPass(encoder);
  EncPassRecord& pass = encoder->progression.pass;
  if (pass.kind == PassKind::Output) {
    pass.kind = PassKind::Statistics;
    ++pass.scanNumber;
  } else {
    // The scan number stays, because the output pass writes the scan whose symbols were just
    // counted.
    pass.kind = PassKind::Output;
  }
  ++pass.passesDone;
}

bool writeProgressiveScans(JEInfo& encoder) {
  const EncPassRecord& pass = *njpeg_init_c_master_control(&encoder);
  njpeg_finish_pass_master(&encoder);
  while (!pass.isLast) {
    if (!njpeg_prepare_for_pass(&encoder)) return false;
    for (uint32_t row = 0; row < encoder.frame.imcuRows; ++row) {
      if (!__ruv_jpeg_enc_compress_output(&encoder)) return false;
    }
    njpeg_finish_pass_master(&encoder);
  }
  // Finishing a pass returns no result, so a failure of the output there shows up here.
  return encoder.output.ok();
}

void njpeg_enc_release_prog_info(JEInfo* encoder) {
  if (!encoder->frame.progressive) return;
  // Taking the pointer out of the encoder before freeing makes a second call harmless; the same
  // goes for the blocks below.
  if (const EncPhuffState* coder = std::exchange(encoder->progression.coder, nullptr)) {
    for (const EncDerivedTbl* derived : coder->derived) __ruv_enc_fake_free(encoder, derived);
    __ruv_enc_fake_free(encoder, coder);
  }
  for (EncComponent& component : encoder->frame.components()) {
    if (Block* const* rows = std::exchange(component.blocks, {}).rows) {
      // The first row pointer is read from the array of rows, so that array has to be freed after
      // it.
      __ruv_enc_fake_free(encoder, rows[0]);
      __ruv_enc_fake_free(encoder, rows);
    }
  }
}

}  // namespace nalvo::encode
