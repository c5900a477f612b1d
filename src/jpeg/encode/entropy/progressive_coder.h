// Huffman coding of progressive scans: ITU T.81 Annex G.
//
// Every scan that has symbols is coded twice: first only to count them, then with the table that is
// best for those counts. Functions with a result return 1, or 0 when the encode has failed.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

struct EncPhuffState {
  static constexpr size_t kCorrectionCapacity = 1000;

  int (*codeMcu)(JEInfo* encoder, McuBlocks blocks);
  void (*finishPass)(JEInfo* encoder);
  bool gathersStatistics;
  uint32_t acTable;  // of an AC scan's one component

  // Blocks that have ended but whose end-of-band symbol is still owed, and the correction bits that
  // must follow that symbol, one to a byte.
  uint32_t eobRun;
  uint32_t correctionCount;
  std::array<uint8_t, kCorrectionCapacity> corrections;

  int32_t restartsToGo;
  uint32_t nextRestartNumber;

  // By table number. A scan is either DC or AC, so the two classes share these.
  std::array<EncDerivedTbl*, kHuffmanTableCount> derived;
  std::array<SymbolCounts, kHuffmanTableCount> counts;
};

// Makes the coder ready for a pass over the current scan.
NALVO_EXPORT int njpeg_start_pass_phuff(JEInfo* encoder, uint8_t gatherStatistics);

// The coders of the four kinds of scan. An AC scan has one block to an MCU.
NALVO_EXPORT int njpeg_encode_mcu_DC_first(JEInfo* encoder, McuBlocks blocks);
NALVO_EXPORT int njpeg_encode_mcu_AC_first(JEInfo* encoder, McuBlocks blocks);
NALVO_EXPORT int njpeg_encode_mcu_DC_refine(JEInfo* encoder, McuBlocks blocks);
NALVO_EXPORT int njpeg_encode_mcu_AC_refine(JEInfo* encoder, McuBlocks blocks);

// Ends an output pass on a whole byte.
NALVO_EXPORT void njpeg_finish_pass_phuff(JEInfo* encoder);

// Ends a statistics pass by rebuilding the scan's tables.
NALVO_EXPORT void njpeg_finish_pass_gather_phuff(JEInfo* encoder);

// Counts or writes one symbol.
NALVO_EXPORT void njpeg_emit_symbol(EncWorkState* state, EncPhuffState* coder, uint32_t table,
                                    uint32_t symbol);

// Counts or writes the pending end-of-band run and its correction bits.
NALVO_EXPORT void njpeg_emit_eobrun(EncWorkState* state, EncPhuffState* coder);

// Writes the low bit of each byte, unless the pass only counts.
NALVO_EXPORT void njpeg_emit_buffered_bits(EncWorkState* state, EncPhuffState* coder,
                                           const uint8_t* bits, uint32_t count);

// Writes the low `length` bits of the value.
NALVO_EXPORT int __ruv_jpeg_enc_phuff_write_bits(EncWorkState* state, uint32_t value,
                                                 uint32_t length);

// Ends a restart interval.
NALVO_EXPORT int __ruv_prog_jpeg_write_restart_marker(JEInfo* encoder, EncWorkState* state);

}  // namespace nalvo::encode
