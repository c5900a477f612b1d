// The four progressive MCU coders, with their end-of-band runs and correction bits.
#include "jpeg/encode/entropy/progressive_coder.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

#include "jpeg/encode/entropy/bit_writer.h"
#include "jpeg/encode/entropy/block_coder.h"
#include "jpeg/encode/entropy/huffman_tables.h"
#include "jpeg/encode/entropy/optimal_table.h"
#include "jpeg/encode/entropy/symbols.h"
#include "jpeg/encode/state/tracked_memory.h"

namespace nalvo::encode {
namespace {

// Codes the MCUs of a progressive scan as Huffman symbols, or only counts the symbols when the
// pass gathers statistics. njpeg_start_pass_phuff must run first: it makes the shared
// EncPhuffState and picks the coder and the finish function. The coders meet in emit, which counts
// or writes, so both passes take the same path and the table built from the counts has a code for
// what is written later. AC coders keep end-of-band runs and correction bits pending across
// blocks, until a block with new terms, a restart or the finish function flushes them.
constexpr uint32_t kLongestEobRun = 0x7FFF;

// Beyond this the next block's corrections might not fit.
constexpr uint32_t kMostCorrections = EncPhuffState::kCorrectionCapacity - kLastCoefficient;

void emitBits(EncWorkState& state, const EncPhuffState& coder, uint32_t value, uint32_t length) {
  if (!coder.gathersStatistics) __ruv_jpeg_enc_phuff_write_bits(&state, value, length);
}

// A symbol and the extra bits that follow it.
void emit(EncWorkState& state, EncPhuffState& coder, uint32_t table, uint32_t symbol,
          CodedValue value = {}) {
  if (coder.gathersStatistics) {
    ++coder.counts[table][symbol];
    return;
  }
  const EncDerivedTbl& derived = *coder.derived[table];
  writeBits(state, derived.codes[symbol] << value.category | value.extraBits,
            derived.lengths[symbol] + value.category);
}

void endBandEarly(EncWorkState& state, EncPhuffState& coder) {
  // A run of 0x7FFF has 14 extra bits and the symbol 0xE0. One block more would need 15 and give
  // 0xF0, which is already kSixteenZeros. The block is added before the flush, so that the run
  // covers its corrections.
  if (++coder.eobRun == kLongestEobRun || coder.correctionCount > kMostCorrections) {
    njpeg_emit_eobrun(&state, &coder);
  }
}

// The mask of those terms of the scan's band that have a bit set from `lowestBit` up.
uint64_t termsInBand(const int16_t* block, const EncScanEntry& scan, uint32_t lowestBit) {
  // For terms 1 to 5 the two shifts leave bits 1 to 5, the mask 0x3E. Bit k stands for the k-th
  // term in zigzag order.
  const uint64_t band =
      (~uint64_t{0} << scan.firstTerm) & (~uint64_t{0} >> (kLastCoefficient - scan.lastTerm));
  return significantTerms(block, lowestBit) & band;
}

void codeDcFirst(JEInfo& encoder, EncPhuffState& coder, McuBlocks blocks) {
  const EncScan& scan = encoder.scan;
  for (uint32_t i = 0; i < scan.blocksPerMcu; ++i) {
    const EncComponent& component = encoder.frame.componentSlots[scan.componentOfBlock[i]];
    const int32_t dc = blocks[i][0] >> scan.entry.lowestBit;
    int32_t& prediction = encoder.entropy.dcPredictions[component.index];
    // The prediction moves on in a counting pass too, so both passes see the same differences.
    // Values of 50 and then 47 give -3: category 2 with extra bits 00.
    const CodedValue difference = codeValue(dc - std::exchange(prediction, dc));
    emit(encoder.entropy, coder, component.dcTable, difference.category, difference);
  }
}

void codeDcRefinement(JEInfo& encoder, EncPhuffState& coder, McuBlocks blocks) {
  for (const int16_t* block : std::span(blocks, encoder.scan.blocksPerMcu)) {
    emitBits(encoder.entropy, coder, block[0] >> encoder.scan.entry.lowestBit, 1);
  }
}

void codeAcFirst(JEInfo& encoder, EncPhuffState& coder, McuBlocks blocks) {
  const EncScanEntry& scan = encoder.scan.entry;
  EncWorkState& state = encoder.entropy;
  uint64_t terms = termsInBand(blocks[0], scan, scan.lowestBit);
  // The pending run belongs to earlier blocks, so its symbol has to precede the first one of this
  // block. A block without terms just lengthens the run.
  if (terms != 0) njpeg_emit_eobrun(&state, &coder);
  uint32_t next = scan.firstTerm;
  for (; terms != 0; terms &= terms - 1) {
    const uint32_t k = std::countr_zero(terms);
    // With firstTerm 1 and terms at 3 and 20, the zeros are 2 and then 20 - 4 = 16, which the loop
    // turns into one kSixteenZeros and a run of 0.
    uint32_t zeros = k - std::exchange(next, k + 1);
    for (; zeros > kLongestRun; zeros -= kLongestRun + 1) {
      njpeg_emit_symbol(&state, &coder, coder.acTable, kSixteenZeros);
    }
    // The point transform of AC terms rounds towards zero.
    const int32_t term = blocks[0][jpeg::kNaturalOrder[k]];
    // Negative terms get 2^lowestBit - 1 added before the shift. For -5 and a lowest bit of 1, (-5
    // + 1) >> 1 is -2. A plain shift would give -3, which disagrees with the magnitude 5 >> 1 = 2
    // that refinement builds on.
    const int32_t towardsZero = (term >> 31) & ((1 << scan.lowestBit) - 1);
    const CodedValue value = codeValue((term + towardsZero) >> scan.lowestBit);
    emit(state, coder, coder.acTable, runSymbol(zeros, value.category), value);
  }
  if (next <= scan.lastTerm) endBandEarly(state, coder);
}

// A term that earlier scans have made non-zero costs one correction bit and does not count towards
// a run. Its bit follows the next symbol, which may be an end of band many blocks later.
void codeAcRefinement(JEInfo& encoder, EncPhuffState& coder, McuBlocks blocks) {
  const EncScanEntry& scan = encoder.scan.entry;
  EncWorkState& state = encoder.entropy;
  uint64_t terms = termsInBand(blocks[0], scan, scan.lowestBit);
  // A term that is significant at lowestBit but not one bit higher has its first set bit in this
  // scan.
  const uint64_t newTerms = terms & ~significantTerms(blocks[0], scan.lowestBit + 1);
  if (newTerms != 0) njpeg_emit_eobrun(&state, &coder);

  const auto emitWithCorrections = [&](uint32_t symbol, CodedValue value) {
    emit(state, coder, coder.acTable, symbol, value);
    njpeg_emit_buffered_bits(&state, &coder, coder.corrections.data(),
                             std::exchange(coder.correctionCount, 0));
  };
  uint32_t next = scan.firstTerm;
  uint32_t zeros = 0;
  for (; terms != 0; terms &= terms - 1) {
    const uint32_t k = std::countr_zero(terms);
    const int32_t term = blocks[0][jpeg::kNaturalOrder[k]];
    // The run adds up across corrected terms: with new terms at 1 and 7 and an old one at 4, the
    // run before 7 is 2 + 2 = 4.
    zeros += k - std::exchange(next, k + 1);
    // Zeros after the last new term are left to the end of band.
    for (; zeros > kLongestRun && newTerms >> k != 0; zeros -= kLongestRun + 1) {
      emitWithCorrections(kSixteenZeros, {});
    }
    if ((newTerms >> k & 1) != 0) {
      // A new term has magnitude 1 at this precision, so its category is 1 and its extra bit is
      // just the sign, 1 for positive.
      emitWithCorrections(runSymbol(std::exchange(zeros, 0), 1), {1, term >= 0});
    } else {
      coder.corrections[coder.correctionCount++] = std::abs(term) >> scan.lowestBit & 1;
    }
  }
  // newTerms has no bits above lastTerm, so the shift leaves something only when the last term is
  // new. Otherwise zeros or corrections remain after the last symbol, and both need an end of
  // band.
  if (newTerms >> scan.lastTerm == 0) endBandEarly(state, coder);
}

template <void (*kCode)(JEInfo&, EncPhuffState&, McuBlocks)>
int codeMcuOfScan(JEInfo& encoder, McuBlocks blocks) {
  if (blocks == nullptr || blocks[0] == nullptr) return 0;
  EncPhuffState& coder = *encoder.progression.coder;
  // The counter starts at the interval and falls by one per MCU. The marker goes before the MCU
  // that finds it at 0: for an interval of 2, before MCUs 2, 4 and 6, counted from 0.
  if (encoder.restart.interval != 0 && coder.restartsToGo-- == 0) {
    __ruv_prog_jpeg_write_restart_marker(&encoder, &encoder.entropy);
    coder.restartsToGo = encoder.restart.interval - 1;
    ++coder.nextRestartNumber;
  }
  kCode(encoder, coder, blocks);
  return encoder.output.ok();
}

// Visits the class and number of each table that the current scan uses, once.
template <typename Visit>
void forEachTableOfScan(const JEInfo& encoder, Visit visit) {
  const EncScanEntry& scan = encoder.scan.entry;
  if (!scan.usesDcTable() && !scan.usesAcTable()) return;
  std::array<bool, kHuffmanTableCount> visited{};
  for (const uint32_t index : scan.components()) {
    const EncComponent& component = encoder.frame.componentSlots[index];
    const uint8_t number = scan.usesDcTable() ? component.dcTable : component.acTable;
    // Components may share a table. A second visit would rebuild it from counts that
    // njpeg_gen_optimal_table has already used up.
    if (!std::exchange(visited[number], true)) visit(scan.usesDcTable(), number);
  }
}

}  // namespace

int __ruv_jpeg_enc_phuff_write_bits(EncWorkState* state, uint32_t value, uint32_t length) {
  return __ruv_jpeg_enc_write_bits(state, value, length);
}

void njpeg_emit_symbol(EncWorkState* state, EncPhuffState* coder, uint32_t table, uint32_t symbol) {
  emit(*state, *coder, table, symbol);
}

void njpeg_emit_buffered_bits(EncWorkState* state, EncPhuffState* coder, const uint8_t* bits,
                              uint32_t count) {
  if (coder->gathersStatistics) return;
  for (uint32_t done = 0; done < count;) {
    const uint32_t length = std::min(count - done, 32U);
    uint32_t packed = 0;
    for (const uint8_t bit : std::span(bits + done, length)) packed = packed << 1 | (bit & 1U);
    writeBits(*state, packed, length);
    done += length;
  }
}

void njpeg_emit_eobrun(EncWorkState* state, EncPhuffState* coder) {
  const uint32_t run = std::exchange(coder->eobRun, 0);
  if (run == 0) return;
  // A run of 5 has a bit width of 3, hence 2 extra bits and the symbol 0x20. The bits sent are 01,
  // as the symbol implies the leading 1. A run of 1 is the symbol 0x00 with no extra bits.
  const uint32_t extraBits = std::bit_width(run) - 1;
  njpeg_emit_symbol(state, coder, coder->acTable, runSymbol(extraBits, 0));
  emitBits(*state, *coder, run, extraBits);
  njpeg_emit_buffered_bits(state, coder, coder->corrections.data(),
                           std::exchange(coder->correctionCount, 0));
}

int __ruv_prog_jpeg_write_restart_marker(JEInfo* encoder, EncWorkState* state) {
  EncPhuffState& coder = *encoder->progression.coder;
  // A run cannot cross a marker, so the pending one goes first. Predictions return to 0 in the
  // counting pass too, although it writes no marker.
  njpeg_emit_eobrun(state, &coder);
  state->dcPredictions = {};
  return coder.gathersStatistics || writeRestartMarker(*state, coder.nextRestartNumber);
}

int njpeg_encode_mcu_DC_first(JEInfo* encoder, McuBlocks blocks) {
  return codeMcuOfScan<codeDcFirst>(*encoder, blocks);
}

int njpeg_encode_mcu_AC_first(JEInfo* encoder, McuBlocks blocks) {
  return codeMcuOfScan<codeAcFirst>(*encoder, blocks);
}

int njpeg_encode_mcu_DC_refine(JEInfo* encoder, McuBlocks blocks) {
  return codeMcuOfScan<codeDcRefinement>(*encoder, blocks);
}

int njpeg_encode_mcu_AC_refine(JEInfo* encoder, McuBlocks blocks) {
  return codeMcuOfScan<codeAcRefinement>(*encoder, blocks);
}

int njpeg_start_pass_phuff(JEInfo* encoder, uint8_t gatherStatistics) {
  EncPhuffState*& slot = encoder->progression.coder;
  if (slot == nullptr) slot = allocateTracked<EncPhuffState>(*encoder);
  if (slot == nullptr) return 0;
  EncPhuffState& coder = *slot;
  const EncScanEntry& scan = encoder->scan.entry;

  const bool isFirst = scan.previousBit == 0;
  if (scan.firstTerm == 0) {
    coder.codeMcu = isFirst ? njpeg_encode_mcu_DC_first : njpeg_encode_mcu_DC_refine;
  } else {
    coder.codeMcu = isFirst ? njpeg_encode_mcu_AC_first : njpeg_encode_mcu_AC_refine;
  }
  coder.gathersStatistics = gatherStatistics != 0;
  coder.finishPass = gatherStatistics ? njpeg_finish_pass_gather_phuff : njpeg_finish_pass_phuff;
  coder.acTable = encoder->frame.componentSlots[scan.componentSlots[0]].acTable;
  coder.eobRun = coder.correctionCount = coder.nextRestartNumber = 0;
  coder.restartsToGo = encoder->restart.interval;
  encoder->entropy = {{}, &encoder->output};

  forEachTableOfScan(*encoder, [&](bool isDc, uint8_t number) {
    if (coder.gathersStatistics) {
      coder.counts[number] = {};
    } else {
      __ruv_jpeg_enc_prepare_derived_tbl(encoder, isDc, number, &coder.derived[number]);
    }
  });
  return encoder->output.ok();
}

void njpeg_finish_pass_phuff(JEInfo* encoder) {
  njpeg_emit_eobrun(&encoder->entropy, encoder->progression.coder);
  padToByte(encoder->entropy);
}

void njpeg_finish_pass_gather_phuff(JEInfo* encoder) {
  EncPhuffState& coder = *encoder->progression.coder;
  // The last run has to be counted before the table is built, or its symbol might have no code in
  // the output pass.
  njpeg_emit_eobrun(&encoder->entropy, &coder);
  forEachTableOfScan(*encoder, [&](bool isDc, uint8_t number) {
    njpeg_gen_optimal_table(encoder, &encoder->tables.specs.of(isDc)[number],
                            coder.counts[number].data());
  });
}

}  // namespace nalvo::encode
