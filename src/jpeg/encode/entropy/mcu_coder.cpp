// Coding and counting of baseline MCUs.
#include "jpeg/encode/entropy/mcu_coder.h"

#include <utility>

#include "jpeg/encode/entropy/bit_writer.h"
#include "jpeg/encode/entropy/block_coder.h"

namespace nalvo::encode {
namespace {

// Takes an MCU from quantised blocks to codes or to symbol counts. Both paths run the restart step
// first and then describe the blocks, which turns DC terms into differences and updates the
// predictions in the work state. MCUs must therefore come in scan order, and a counting pass sees
// the same differences as a coding pass with the same restart interval.
template <typename Block>
using BlockArray = std::array<Block, kMaxBlocksPerMcu>;

// Pairs each block with its tables and its DC difference, and moves the predictions on.
template <typename Block, typename Tables>
std::span<const Block> describeMcu(const JEInfo& encoder, EncWorkState& state, McuBlocks blocks,
                                   const Tables& tables, BlockArray<Block>& described) {
  const uint32_t count = encoder.scan.blocksPerMcu;
  for (uint32_t i = 0; i < count; ++i) {
    const EncComponent& component = encoder.frame.componentSlots[encoder.scan.componentOfBlock[i]];
    const int32_t dc = blocks[i][0];
    // Each component has its own prediction, which runs on through its blocks. From a prediction
    // of 0, DC terms 50 and 47 give differences 50 and -3.
    described[i] = {blocks[i], dc - std::exchange(state.dcPredictions[component.index], dc),
                    tables.dc[component.dcTable], tables.ac[component.acTable]};
  }
  return {described.data(), count};
}

}  // namespace

bool codeMcu(const JEInfo& encoder, EncWorkState& state, McuBlocks blocks) {
  EncDest& dest = *state.dest;
  // Room is made before the write position is taken, since the coder itself checks no bounds.
  if (!dest.ensureRoom(roomForBlocks(encoder.scan.blocksPerMcu))) return false;
  BlockArray<BlockToCode> described;
  const uint8_t* end =
      codeBlocks(describeMcu(encoder, state, blocks, encoder.tables.derived, described),
                 state.pending, dest.position());
  if (end == nullptr) return dest.fail(NALVO_ENCODE_BAD_ARGUMENT);
  dest.advanceTo(end);
  return true;
}

int __ruv_jpeg_write_restart_marker(JEInfo* encoder, EncWorkState* state) {
  if (encoder == nullptr || state == nullptr) return 0;
  EncRestartState& restart = encoder->restart;
  if (restart.interval < 1) return 1;
  // The first MCU only starts the count. With an interval of 2, the counter is 0, 1 and 2 at the
  // first three MCUs, so the third one gets the marker.
  if (restart.mcuCounter == EncRestartState::kBeforeFirstMcu) {
    restart.mcuCounter = 0;
  } else if (restart.mcuCounter % restart.interval == 0) {
    if (!encoder->gathersStatistics && !writeRestartMarker(*state, restart.nextNumber)) return 0;
    // Done in a statistics scan too, or its DC differences would not match those coded later.
    state->dcPredictions = {};
    ++restart.nextNumber;
  }
  ++restart.mcuCounter;
  return 1;
}

int __ruv_jpeg_enc_encode_1mcu_blk(JEInfo* encoder, McuBlocks blocks) {
  return __ruv_jpeg_write_restart_marker(encoder, &encoder->entropy) &&
         codeMcu(*encoder, encoder->entropy, blocks);
}

int __ruv_jpeg_enc_encode_htest_one_block(JEInfo* encoder, McuBlocks blocks) {
  BlockArray<BlockToCount> described;
  return __ruv_jpeg_write_restart_marker(encoder, &encoder->entropy) &&
         countBlocks(describeMcu(*encoder, encoder->entropy, blocks, encoder->counters, described));
}

int encode_mcu_gather(JEInfo* encoder, McuBlocks blocks, uint32_t /*column*/) {
  // An MCU refused for its values adds no counts, but the predictions have already moved on to its
  // DC terms.
  __ruv_jpeg_enc_encode_htest_one_block(encoder, blocks);
  return 1;
}

}  // namespace nalvo::encode
