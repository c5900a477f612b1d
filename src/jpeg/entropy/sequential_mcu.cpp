// One loop over the blocks of an MCU, which differs in what it keeps, under all the named forms.
#include "jpeg/entropy/sequential_mcu.h"

#include <cstdlib>

#include "jpeg/entropy/bit_reader.h"
#include "jpeg/entropy/chunks.h"
#include "jpeg/entropy/restart.h"
#include "jpeg/entropy/stream_state.h"

namespace nalvo::jpeg {
namespace {

// Decodes or skips one MCU at a time, with the choice of what to store fixed at compile time. The
// exported forms go through decodeMcu, which deals with the snapshot, then the restart step, then
// the MCU count, and only then reads the blocks. Every block's DC difference and AC codes are
// consumed even if nothing is stored, because the next MCU depends on the predictors and the bit
// position. The chunk-following forms may replay a record instead of reading bits.
enum class Keep { Nothing, DcDifference, Dc, CheckedDc, Quarter, Half, All };
enum class Snapshot { None, Record, Reload };

// Long enough for an end of block to need no test of its own: it stores a zero at position 63.
constexpr auto kStoreOrder = paddedNaturalOrder<kBlockArea + CoefficientCode::kEndOfBlock + 16>();

// Coefficients are stored up to the first one at or beyond this zigzag position.
constexpr uint32_t lastStoredPosition(Keep keep) {
  if (keep == Keep::All) return kLastPosition;
  if (keep == Keep::Half) return 18;
  return keep == Keep::Quarter ? 4 : 0;
}

// Returns the position reached, which is above 63 after an end of block.
template <uint32_t kLast>
[[gnu::always_inline]] inline size_t storeAc(BitReader& reader, const DerivedTbl& table,
                                             Block& block) {
  // Position 0 is the DC term, which the caller has already taken, so an advance of 1 lands on the
  // first AC term.
  for (size_t position = 0;;) {
    reader.refill();
#pragma GCC unroll 3
    for (uint32_t i = 0; i < BitReader::kCoefficientsPerRefill; ++i) {
      const Coefficient coefficient = reader.takeCoefficient(table);
      position += coefficient.advance;
      // The store comes before the range test, so position may already be past 63 here; the padded
      // order table is what keeps the index valid.
      block[kStoreOrder[position]] = coefficient.value;
      if (position >= kLast) return position;
    }
  }
}

[[gnu::always_inline]] inline size_t skipOneSymbol(BitReader& reader, const DerivedTbl& table) {
  reader.refill();
  return reader.takeCoefficient(table).advance;
}

// Passes over runs of symbols, and returns the position at which they no longer serve: the end of
// the block, a long code, or a run that would reach into the next block.
[[gnu::always_inline]] inline size_t skipRuns(BitReader& reader, const AcSkipTbl& table,
                                              size_t position) {
  constexpr uint32_t kRunsPerRefill = 2;  // a run has at most 12 + 15 bits
  for (;;) {
    reader.refill();
    uint32_t entry = 0;
#pragma GCC unroll 2
    for (uint32_t i = 0; i < kRunsPerRefill; ++i) {
      // Peeking consumes nothing. The bits are dropped only once the run is known to fit this
      // block, so a refused run can be decoded again symbol by symbol.
      entry = table.entries[reader.peek(AcSkipTbl::kBits)];
      const size_t reached = position + AcSkipTbl::positionsOf(entry);
      if (reached >= kLastPosition) {
        // An end of block counts only if the positions before it leave the block unfinished. From
        // position 60, two positions and an end of block reach 62 and are accepted; three would
        // reach 63, where the block is already complete and the end of block belongs to what
        // follows.
        const bool endsInside = AcSkipTbl::positionsOf(entry) >= AcSkipTbl::kEndOfBlock &&
                                reached < AcSkipTbl::kEndOfBlock + kLastPosition;
        if (!endsInside && reached != kLastPosition) return position;
        reader.drop(AcSkipTbl::bitsOf(entry));
        return reached;
      }
      reader.drop(AcSkipTbl::bitsOf(entry));
      position = reached;
    }
    // A zero entry stands for a code that the table cannot pass, which the caller then decodes on
    // its own.
    if (entry == 0) return position;
  }
}

// Alternates between the run table and single symbols until the block ends. Without a run table it
// goes symbol by symbol, and a position already at 63 or beyond reads nothing.
[[gnu::always_inline]] inline void skipAc(BitReader& reader, const BlockCoding& coding,
                                          size_t position) {
  while (position < kLastPosition) {
    if (coding.acSkip) position = skipRuns(reader, *coding.acSkip, position);
    // Tested again because the runs may have just finished the block; another symbol would then be
    // taken from the next one.
    if (position < kLastPosition) position += skipOneSymbol(reader, *coding.ac);
  }
}

template <Keep kKeep>
bool readBlocks(JpegInfo& jpeg, Block* const* blocks, AtMarker rule) {
  constexpr uint32_t kLast = lastStoredPosition(kKeep);
  BitReader reader(jpeg);
  bool plausible = true;
  for (uint32_t i = 0; i < jpeg.scan.blocksInMcu; ++i) {
    const BlockCoding& coding = jpeg.entropy.blocks[i];
    reader.refill();
    const int16_t difference = reader.takeCoefficient(*coding.dc).value;
    int16_t& predictor = jpeg.entropy.coding.dc[coding.component];
    // The sum is formed as an int and then cut to 16 bits, so corrupt data wraps: 32767 plus 1
    // becomes -32768.
    predictor = static_cast<int16_t>(predictor + difference);

    if constexpr (kKeep == Keep::DcDifference) {
      // The index is not checked here; the caller has to make sure that it names an existing
      // record.
      jpeg.chunks.records[jpeg.chunks.index].dcDifferences[i] = difference;
    }
    // Noted rather than returned at once, so that the rest of the MCU is still read. A predictor
    // of -2047 passes and -2048 fails.
    if constexpr (kKeep == Keep::CheckedDc) plausible &= std::abs(predictor) <= kLargestDc;
    // Relies on the order of Keep: the values before Dc store no coefficients, and their callers
    // pass null for the blocks.
    if constexpr (kKeep >= Keep::Dc) (*blocks[i])[0] = predictor;
    size_t position = 0;
    if constexpr (kLast > 0) position = storeAc<kLast>(reader, *coding.ac, *blocks[i]);
    if constexpr (kLast < kLastPosition) skipAc(reader, coding, position);
  }
  // endMcu stands first so that it runs even when a DC term was implausible.
  return reader.endMcu(rule) && plausible;
}

bool recordIfMapping(JpegInfo& jpeg) {
  // A decoder that itself starts from snapshots must not overwrite them.
  if (!jpeg.snapshots.map || jpeg.startsFromSnapshots()) return true;
  EntropyState* entry = nullptr;
  if (!recordSnapshot(jpeg, jpeg.mcu.row, entry)) return false;
  // Marked valid before the MCU is read, unlike in DRUVJ_DecodeMcuScan. No entry means that this
  // column has no snapshot, which is not a failure.
  if (entry) entry->valid = true;
  return true;
}

// Both snapshot steps come before the restart step, so a snapshot holds the state from before a
// restart that is due, and a decoder resuming from it takes that restart itself. Once the data has
// run out the MCU still counts and succeeds, with its blocks left as they were passed in.
template <Keep kKeep, Snapshot kSnapshot>
int decodeMcu(JpegInfo& jpeg, Block* const* blocks, AtMarker rule = AtMarker::ReadZeros) {
  if (kSnapshot == Snapshot::Record && !recordIfMapping(jpeg)) return 0;
  if (kSnapshot == Snapshot::Reload && !reloadSnapshot(jpeg, jpeg.mcu.row)) return 0;
  if (!restartIfDue(jpeg)) return 0;
  countMcus(jpeg, 1);
  return jpeg.entropy.coding.outOfData || readBlocks<kKeep>(jpeg, blocks, rule);
}

template <Keep kKeep, Snapshot kSnapshot>
int followChunks(JpegInfo& jpeg, Block* const* blocks) {
  if (jpeg.chunks.mode == ChunkMode::Searching) searchChunkRecords(jpeg);
  // The mode is read again because the search may have changed it.
  if (jpeg.chunks.mode != ChunkMode::Replaying) return decodeMcu<kKeep, kSnapshot>(jpeg, blocks);
  // The snapshot has to be taken before the replay, while the last replayed record still describes
  // the start of this MCU.
  return (kSnapshot == Snapshot::None || recordIfMapping(jpeg)) && replayChunkRecord(jpeg, blocks);
}

}  // namespace

int DRUVJ_DecodeMcu(JpegInfo* jpeg, Block* const* blocks) {
  return decodeMcu<Keep::All, Snapshot::Record>(*jpeg, blocks);
}

int DRUVJ_DecodeMcu_1to1_dual(JpegInfo* jpeg, Block* const* blocks) {
  return decodeMcu<Keep::All, Snapshot::Record>(*jpeg, blocks);
}

int DRUVJ_DecodeMcu_2to1(JpegInfo* jpeg, Block* const* blocks) {
  return decodeMcu<Keep::Half, Snapshot::Record>(*jpeg, blocks);
}

int DRUVJ_DecodeMcu_4to1(JpegInfo* jpeg, Block* const* blocks) {
  return decodeMcu<Keep::Quarter, Snapshot::Record>(*jpeg, blocks);
}

int DRUVJ_DecodeMcu_8to1(JpegInfo* jpeg, Block* const* blocks) {
  return decodeMcu<Keep::CheckedDc, Snapshot::Record>(*jpeg, blocks);
}

int DRUVJ_DecodeMcuRegion(JpegInfo* jpeg, Block* const* blocks) {
  return decodeMcu<Keep::All, Snapshot::Reload>(*jpeg, blocks);
}

int DRUVJ_DecodeMcu_2to1Region(JpegInfo* jpeg, Block* const* blocks) {
  return decodeMcu<Keep::Half, Snapshot::Reload>(*jpeg, blocks, AtMarker::GoGray);
}

int DRUVJ_DecodeMcu_4to1Region(JpegInfo* jpeg, Block* const* blocks) {
  return decodeMcu<Keep::Quarter, Snapshot::Reload>(*jpeg, blocks, AtMarker::GoGray);
}

int DRUVJ_DecodeMcu_8to1Region(JpegInfo* jpeg, Block* const* blocks) {
  return decodeMcu<Keep::Dc, Snapshot::Reload>(*jpeg, blocks, AtMarker::GoGray);
}

int DRUVJ_SkipMcu(JpegInfo* jpeg, Block* const* /*blocks*/) {
  // Any result other than NotSkipped settles this MCU without decoding it; otherwise its codes are
  // read as usual.
  if (jpeg->job->parallel.placeBand && DRUVJ_SkipMcuUsingRST(jpeg) != RestartSkip::NotSkipped) {
    return 1;
  }
  return decodeMcu<Keep::Nothing, Snapshot::None>(*jpeg, nullptr);
}

int DRUVJ_SkipMcuDual(JpegInfo* jpeg, Block* const* /*blocks*/) {
  return decodeMcu<Keep::Nothing, Snapshot::None>(*jpeg, nullptr, AtMarker::GoGray);
}

int DRUVJ_DecodeMcuScan(JpegInfo* jpeg, Block* const* /*blocks*/, uint32_t leaveInvalid) {
  EntropyState* entry = nullptr;
  // The skip records no snapshot of its own, so the entry written here is the only one. If the
  // skip fails, the entry is not marked valid.
  if (!recordSnapshot(*jpeg, jpeg->mcu.row, entry) || !DRUVJ_SkipMcuDual(jpeg, nullptr)) return 0;
  if (entry && !leaveInvalid) entry->valid = true;
  return 1;
}

int DRUVJ_DecodeMcuDualDecodeDC(JpegInfo* jpeg, Block* const* /*blocks*/) {
  const ChunkList& chunks = jpeg->chunks;
  // Guards the record that the decoding below writes its DC differences into.
  if (chunks.index >= chunks.records.size()) return 0;
  // An MCU that ran into a marker is left to the main decoder.
  if (!decodeMcu<Keep::DcDifference, Snapshot::None>(*jpeg, nullptr, AtMarker::GoGray) ||
      jpeg->entropy.coding.outOfData) {
    // decodeMcu reports success when the data has run out, hence the separate test.
    return 0;
  }
  closeChunkRecord(*jpeg);
  // Looks at the list again through the reference, after the record has been closed.
  return chunks.index < chunks.records.size();
}

int DRUVJ_DecodeMcu_8to1_dual(JpegInfo* jpeg, Block* const* blocks) {
  return followChunks<Keep::CheckedDc, Snapshot::Record>(*jpeg, blocks);
}

int DRUVJ_DecodeMcu_skip_dual(JpegInfo* jpeg, Block* const* /*blocks*/) {
  return followChunks<Keep::Nothing, Snapshot::None>(*jpeg, nullptr);
}

}  // namespace nalvo::jpeg
