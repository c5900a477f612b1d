// The frame around the progressive passes: snapshots, restarts, and the loop over a run's blocks.
#include "jpeg/entropy/progressive_mcu.h"

#include <algorithm>
#include <bit>

#include "jpeg/entropy/progressive_block.h"
#include "jpeg/entropy/restart.h"
#include "jpeg/entropy/stream_state.h"

namespace nalvo::jpeg {
namespace {

// Decodes neighbouring MCUs in one of the four progressive passes. decodeProgressiveRun checks the
// scan, records or reloads snapshots when asked, and leaves the reading to readIntervals, which
// cuts the run at restart markers so that readMcus meets none. Predictors, end-of-band run,
// restart countdown and out-of-data flag live in jpeg.entropy.coding and carry over between calls,
// so runs must come in stream order unless a snapshot is reloaded. The one-MCU entry points wrap
// their blocks in a run of one, or use decodeAnyBand, which has no snapshots.
constexpr uint32_t kLargestShift = 15;

constexpr bool isAcPass(Pass pass) { return pass == Pass::FirstAc || pass == Pass::RefineAc; }

// Position 0 is the DC term, so the band starts at 1 at the lowest. A scan from 0 to 0 gives the
// empty band 1 to 0, of which the DC passes use only the shift.
Band acBandOf(const Scan& scan) {
  return {std::max(scan.spectralStart, 1U), scan.spectralEnd, scan.bitLow};
}

template <Pass kPass>
[[gnu::always_inline]] inline void readDc(BitReader& reader, const BlockCoding& coding,
                                          uint32_t shift, CodingState& state, Block& block) {
  reader.refill();
  if constexpr (kPass == Pass::FirstDc) {
    // The predictor is kept unshifted; only the stored term is scaled. With predictor 5,
    // difference -2 and shift 1, the predictor becomes 3 and the block gets 6.
    int16_t& predictor = state.dc[coding.component];
    predictor = static_cast<int16_t>(predictor + reader.takeCoefficient(*coding.dc).value);
    block[0] = shiftedLeft(predictor, shift);
  } else {
    // Earlier passes left this bit zero, so OR can set it for either sign: at shift 0 a bit of 1
    // turns 6 into 7 and -6 into -5.
    block[0] = static_cast<int16_t>(block[0] | reader.take(1) << shift);
  }
}

template <Pass kPass>
[[gnu::always_inline]] inline void readAc(BitReader& reader, const DerivedTbl& table, Band band,
                                          uint32_t& endOfBandRun, Block& block, uint64_t& nonzero) {
  if constexpr (kPass == Pass::FirstAc) {
    // The run counts the blocks after this one that have no symbols: if readFirstAc returns 2, the
    // next two blocks read nothing.
    endOfBandRun =
        endOfBandRun > 0 ? endOfBandRun - 1 : readFirstAc(reader, table, band, block, nonzero);
  } else {
    AcRefinement refinement(reader, band, block, nonzero);
    // Here the run includes the current block, hence the decrement at the end. finish() is called
    // inside a run too, because coefficients that are already nonzero still have correction bits
    // there.
    if (endOfBandRun == 0) endOfBandRun = refinement.readSymbols(table);
    refinement.finish();
    if (endOfBandRun > 0) --endOfBandRun;
  }
}

void clearPositions(Block& block, uint64_t positions) {
  for (; positions != 0; positions &= positions - 1) {
    block[kNaturalOrder[std::countr_zero(positions)]] = 0;
  }
}

// MCUs `begin` to `end` of the run, which have no restart marker between them.
template <Pass kPass>
bool readMcus(JpegInfo& jpeg, const McuRun& run, uint32_t begin, uint32_t end) {
  const Scan& scan = jpeg.scan;
  const Band band = acBandOf(scan);
  CodingState& state = jpeg.entropy.coding;
  BitReader reader(jpeg);
  // Once data has run out, the remaining MCUs keep what earlier scans gave them, and the call
  // still succeeds.
  for (size_t mcu = begin; mcu < end && !state.outOfData; ++mcu) {
    if constexpr (isAcPass(kPass)) {
      // An AC scan has one block per MCU, so its blocks are adjacent and need no stride.
      Block& block = run.blocks[0][mcu];
      const uint64_t before = run.nonzero[mcu];
      readAc<kPass>(reader, *jpeg.entropy.blocks[0].ac, band, state.endOfBandRun, block,
                    run.nonzero[mcu]);
      if (reader.endMcu(AtMarker::GoGray)) continue;
      // A failed refinement takes back the coefficients it introduced: with mask 0b0110 before and
      // 0b1110 after, position 3 is zeroed. Corrections to older coefficients stay.
      if (kPass == Pass::RefineAc) clearPositions(block, run.nonzero[mcu] & ~before);
      return false;
    }
    for (uint32_t i = 0; i < scan.blocksInMcu; ++i) {
      readDc<kPass>(reader, jpeg.entropy.blocks[i], band.shift, state,
                    run.blocks[i][mcu * run.strides[i]]);
    }
    if (!reader.endMcu(AtMarker::GoGray)) return false;
  }
  return true;
}

bool readIntervals(JpegInfo& jpeg, Pass pass, const McuRun& run, uint32_t begin, uint32_t end) {
  // Indexed by Pass, so the order must match the enumerators.
  static constexpr std::array kReaders = {readMcus<Pass::FirstDc>, readMcus<Pass::FirstAc>,
                                          readMcus<Pass::RefineDc>, readMcus<Pass::RefineAc>};
  while (begin < end) {
    if (!restartIfDue(jpeg)) return false;
    uint32_t count = end - begin;
    // The countdown is above zero here, as restartIfDue has renewed a spent one, so each round
    // advances. With interval 10, countdown 4 and 20 MCUs, the pieces are 4, 10 and 6.
    if (jpeg.restartInterval != 0) {
      count = std::min<uint32_t>(count, jpeg.entropy.coding.restartCountdown);
    }
    // Counted before reading, so that the countdown keeps step with the MCU position even when the
    // reader stops early.
    countMcus(jpeg, count);
    if (!kReaders[static_cast<size_t>(pass)](jpeg, run, begin, begin + count)) return false;
    begin += count;
  }
  return true;
}

bool readAndRecord(JpegInfo& jpeg, Pass pass, const McuRun& run) {
  if (!_createEntropyState(&jpeg)) return false;
  const uint32_t interval = jpeg.snapshots.interval;
  const uint32_t firstColumn = jpeg.mcu.column;
  for (uint32_t begin = 0, end = 0; begin < run.count; begin = end) {
    jpeg.mcu.column = firstColumn + begin;
    // Segments break at columns that are multiples of the interval, wherever the run starts. With
    // interval 8, first column 5 and 20 MCUs, they end at 3, 11, 19 and 20.
    end = std::min(begin + interval - jpeg.mcu.column % interval, run.count);
    EntropyState* entry = nullptr;
    if (!recordSnapshot(jpeg, jpeg.imcuRow, entry)) return false;
    if (!readIntervals(jpeg, pass, run, begin, end)) return false;
    // Set only after the whole segment has been read. recordSnapshot may also succeed without
    // giving an entry.
    if (entry) entry->valid = true;
  }
  return true;
}

bool bandIsValid(const Scan& scan) {
  return scan.bitLow <= kLargestShift && scan.spectralStart <= scan.spectralEnd &&
         scan.spectralEnd <= kLastPosition;
}

uint64_t nonzeroPositions(const Block& block) {
  uint64_t nonzero = 0;
  for (uint32_t position = 1; position <= kLastPosition; ++position) {
    if (block[kNaturalOrder[position]] != 0) nonzero |= uint64_t{1} << position;
  }
  return nonzero;
}

int decodeOneMcu(JpegInfo& jpeg, Block* const* blocks, Pass pass, SnapshotUse use) {
  // One mask is enough, since only the AC passes use it and they refuse interleaved scans.
  uint64_t nonzero = nonzeroPositions(*blocks[0]);
  McuRun run{.nonzero = &nonzero, .count = 1};
  std::copy_n(blocks, jpeg.scan.blocksInMcu, run.blocks.begin());
  return decodeProgressiveRun(jpeg, pass, use, run);
}

// Unlike the passes, this takes any band of any number of blocks.
template <Pass kDcPass, Pass kAcPass>
int decodeAnyBand(JpegInfo& jpeg, Block* const* blocks) {
  if (!bandIsValid(jpeg.scan) || !restartIfDue(jpeg)) return 0;
  countMcus(jpeg, 1);
  CodingState& state = jpeg.entropy.coding;
  if (state.outOfData) return 1;

  const Band band = acBandOf(jpeg.scan);
  const bool hasDc = jpeg.scan.spectralStart == 0;
  // A first pass may carry DC and AC together, so a scan from 0 to 5 reads both. A refinement that
  // starts at 0 reads only the DC bit.
  const bool hasAc = kAcPass == Pass::FirstAc ? band.last > 0 : !hasDc;
  BitReader reader(jpeg);
  for (uint32_t i = 0; i < jpeg.scan.blocksInMcu; ++i) {
    const BlockCoding& coding = jpeg.entropy.blocks[i];
    if (hasDc && state.endOfBandRun == 0) {
      readDc<kDcPass>(reader, coding, band.shift, state, *blocks[i]);
    }
    if (!hasAc) continue;
    uint64_t nonzero = nonzeroPositions(*blocks[i]);
    readAc<kAcPass>(reader, *coding.ac, band, state.endOfBandRun, *blocks[i], nonzero);
  }
  return reader.endMcu(AtMarker::GoGray);
}

}  // namespace

bool decodeProgressiveRun(JpegInfo& jpeg, Pass pass, SnapshotUse use, const McuRun& run) {
  if (!bandIsValid(jpeg.scan) || (isAcPass(pass) && jpeg.scan.isInterleaved())) return false;
  if (use == SnapshotUse::Record) return readAndRecord(jpeg, pass, run);
  // Reloading happens once, before the first MCU, so the run must begin at the column where the
  // snapshot was taken.
  if (use == SnapshotUse::Reload && !reloadSnapshot(jpeg, jpeg.imcuRow)) return false;
  return readIntervals(jpeg, pass, run, 0, run.count);
}

int DRUVJ_ProgDecodeMcu_DC(JpegInfo* jpeg, Block* const* blocks) {
  return decodeOneMcu(*jpeg, blocks, Pass::FirstDc, SnapshotUse::None);
}

int DRUVJ_ProgDecodeMcu_DCScan(JpegInfo* jpeg, Block* const* blocks) {
  return decodeOneMcu(*jpeg, blocks, Pass::FirstDc, SnapshotUse::Record);
}

int DRUVJ_ProgDecodeMcu_DCRegion(JpegInfo* jpeg, Block* const* blocks) {
  return decodeOneMcu(*jpeg, blocks, Pass::FirstDc, SnapshotUse::Reload);
}

int DRUVJ_ProgDecodeMcu_AC(JpegInfo* jpeg, Block* const* blocks) {
  return decodeOneMcu(*jpeg, blocks, Pass::FirstAc, SnapshotUse::None);
}

int DRUVJ_ProgDecodeMcu_ACScan(JpegInfo* jpeg, Block* const* blocks) {
  return decodeOneMcu(*jpeg, blocks, Pass::FirstAc, SnapshotUse::Record);
}

int DRUVJ_ProgDecodeMcu_ACRegion(JpegInfo* jpeg, Block* const* blocks) {
  return decodeOneMcu(*jpeg, blocks, Pass::FirstAc, SnapshotUse::Reload);
}

int DRUVJ_ProgDecodeMcuRefine_DC(JpegInfo* jpeg, Block* const* blocks) {
  return decodeOneMcu(*jpeg, blocks, Pass::RefineDc, SnapshotUse::None);
}

int DRUVJ_ProgDecodeMcuRefine_DCScan(JpegInfo* jpeg, Block* const* blocks) {
  return decodeOneMcu(*jpeg, blocks, Pass::RefineDc, SnapshotUse::Record);
}

int DRUVJ_ProgDecodeMcuRefine_DCRegion(JpegInfo* jpeg, Block* const* blocks) {
  return decodeOneMcu(*jpeg, blocks, Pass::RefineDc, SnapshotUse::Reload);
}

int DRUVJ_ProgDecodeMcuRefine_AC(JpegInfo* jpeg, Block* const* blocks) {
  return decodeOneMcu(*jpeg, blocks, Pass::RefineAc, SnapshotUse::None);
}

int DRUVJ_ProgDecodeMcuRefine_ACScan(JpegInfo* jpeg, Block* const* blocks) {
  return decodeOneMcu(*jpeg, blocks, Pass::RefineAc, SnapshotUse::Record);
}

int DRUVJ_ProgDecodeMcuRefine_ACRegion(JpegInfo* jpeg, Block* const* blocks) {
  return decodeOneMcu(*jpeg, blocks, Pass::RefineAc, SnapshotUse::Reload);
}

int DRUVJ_ProgDecodeMcu(JpegInfo* jpeg, Block* const* blocks) {
  return decodeAnyBand<Pass::FirstDc, Pass::FirstAc>(*jpeg, blocks);
}

int DRUVJ_ProgDecodeMcuRefine(JpegInfo* jpeg, Block* const* blocks) {
  return decodeAnyBand<Pass::RefineDc, Pass::RefineAc>(*jpeg, blocks);
}

}  // namespace nalvo::jpeg
