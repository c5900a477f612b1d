// Which MCUs are passed over and which are decoded, batch by batch, and what a failure means.
#include "jpeg/entropy/imcu_walk.h"

#include <cstring>

#include "core/log.h"
#include "jpeg/entropy/chunks.h"
#include "jpeg/entropy/sequential_mcu.h"

namespace nalvo::jpeg {
namespace {

void enterImcuRow(JpegInfo& jpeg) {
  // The hook comes first, so that the MCU rows are counted from the row and scan as it leaves
  // them.
  if (jpeg.hooks.atImcuRowStart) jpeg.hooks.atImcuRowStart(jpeg);
  DRUVJ_SetupiMcu(&jpeg);
}

uint32_t firstMcuRow(const JpegInfo& jpeg) { return jpeg.imcuRow * jpeg.scan.mcuRowsPerImcu; }

class Walker {
 public:
  Walker(JpegInfo& jpeg, ComponentRows samples, const ImcuWalk& walk)
      : jpeg_(jpeg), samples_(samples), walk_(walk), batch_(jpeg) {
    if (walk.sink && imcuRowIsNeeded(jpeg)) decoded_ = neededMcuColumns(jpeg);
    if (walk.coverage != Coverage::Region) {
      read_ = {0, jpeg.scan.mcusPerRow};
    } else if (!decoded_.empty()) {
      read_ = columnsFromSnapshot(jpeg);
    }
    // An empty range at the end makes the first passOver() in run() take all that is read, and
    // keeps decode() from calling a sink that may be null.
    if (decoded_.empty()) decoded_ = {read_.end, read_.end};
  }

  bool run() {
    if (!chooseDecoders()) return fail();
    for (uint32_t row = 0; row < jpeg_.coef.mcuRows; ++row) {
      jpeg_.mcu.row = firstMcuRow(jpeg_) + row;
      // Of 20 columns with 5 to 8 needed, a whole row passes over 0 to 4, decodes 5 to 8 and
      // passes over 9 to 19. A region with snapshots 4 apart starts at 4 and stops after 8.
      if (!passOver({read_.begin, decoded_.begin}) || !decode() ||
          !passOver({decoded_.end, read_.end})) {
        return false;
      }
    }
    return true;
  }

 private:
  // Chunk records hold no AC terms, so only a decode that needs none can follow them.
  bool chooseDecoders() {
    const bool dcOnly = walk_.decode == DRUVJ_DecodeMcu_8to1 && !walk_.decodeLast;
    if (!dcOnly && !decoded_.empty() && !leaveChunkRecords(jpeg_)) return false;

    if (jpeg_.frame.isProgressive()) {
      // MCUs outside the window go through the same decoder, and what it stores in the scratch
      // blocks is dropped.
      pass_ = walk_.decode;
    } else if (jpeg_.chunks.isFollowed()) {
      decode_ = DRUVJ_DecodeMcu_8to1_dual;
      pass_ = DRUVJ_DecodeMcu_skip_dual;
    } else if (jpeg_.snapshots.map && !jpeg_.startsFromSnapshots()) {
      pass_ = passOverAndRecord;
    }
    return true;
  }

  // A Region walk must set `resume`: it serves the first MCU read of an MCU row, whether that one
  // is passed over or decoded.
  bool resumesAt(uint32_t column) const {
    return walk_.coverage == Coverage::Region && column == read_.begin;
  }

  bool passOver(IndexRange columns) {
    // A decoder that resumes, or a progressive one, stores something all the same.
    const McuBatch::McuBlocks scratch = batch_.blocksOf(batch_.columns().begin);
    // The scratch blocks are those of the batch's first MCU. A batch started earlier has already
    // gone to the sink, so overwriting them loses nothing.
    for (uint32_t column = columns.begin; column < columns.end; ++column) {
      jpeg_.mcu.column = column;
      const DecodeMcuFunc pass = resumesAt(column) ? walk_.resume : pass_;
      if (!pass(&jpeg_, scratch.data()) && !failureIsTolerated(jpeg_)) return fail();
    }
    return true;
  }

  bool decode() {
    for (uint32_t begin = decoded_.begin; begin < decoded_.end; begin += batch_.capacity()) {
      // With a capacity of 4, columns 5 to 14 go as 5 to 8, 9 to 12 and 13 to 14. The sink must be
      // done with the blocks when it returns, because the next batch reuses them.
      batch_.start(jpeg_.mcu.row, decoded_.cutTo({begin, begin + batch_.capacity()}));
      for (uint32_t column = begin; column < batch_.columns().end; ++column) {
        if (!decodeMcu(column)) return fail();
      }
      if (!walk_.sink(jpeg_, batch_, samples_)) return fail();
    }
    return true;
  }

  bool decodeMcu(uint32_t column) {
    jpeg_.mcu.column = column;
    DecodeMcuFunc decoder = resumesAt(column) ? walk_.resume : decode_;
    if (walk_.decodeLast && column + 1 == jpeg_.scan.mcusPerRow) {
      decoder = resumesAt(column) ? DRUVJ_DecodeMcuRegion : walk_.decodeLast;
    }
    const McuBatch::McuBlocks blocks = batch_.blocksOf(column);
    clear(blocks);
    if (decoder(&jpeg_, blocks.data())) return true;
    // The decoder may have stored some coefficients before it failed; a tolerated MCU must not
    // show them.
    clear(blocks);
    return failureIsTolerated(jpeg_);
  }

  // Done MCU by MCU, the stores hide behind the Huffman decoder's waits. In halves, because
  // compilers clear a whole block with a string instruction that is slow to start.
  void clear(const McuBatch::McuBlocks& blocks) const {
    // blocksOf() leaves the pointers past `blocksInMcu` unset, so the loop must stop there.
    for (Block* block : std::span(blocks).first(jpeg_.scan.blocksInMcu)) {
      std::memset(block->data(), 0, sizeof(Block) / 2);
      std::memset(block->data() + kBlockArea / 2, 0, sizeof(Block) / 2);
    }
  }

  bool fail() const {
    const FailureLine& line = walk_.failure;
    if (line.site == 0) return kJpegLog.failPrinting(false, line.text);
    const uint32_t edge =
        walk_.coverage == Coverage::Region ? read_.begin : jpeg_.scan.mcusPerRow - 1;
    // Relies on the column being stored before each decoder call. When a sink fails, it is the
    // last column of its batch.
    const bool atEdge = walk_.edgeSite != 0 && jpeg_.mcu.column == edge;
    return kJpegLog.fail(false, line.text, atEdge ? walk_.edgeSite : line.site);
  }

  JpegInfo& jpeg_;
  ComponentRows samples_;
  const ImcuWalk& walk_;
  McuBatch batch_;
  IndexRange read_;
  IndexRange decoded_;  // within `read_`
  DecodeMcuFunc decode_ = walk_.decode;
  DecodeMcuFunc pass_ = DRUVJ_SkipMcu;
};

}  // namespace

RowResult walkImcuRow(JpegInfo& jpeg, ComponentRows samples, const ImcuWalk& walk) {
  if (jpeg.output.complete() || jpeg.imcuRow >= jpeg.frame.imcuRows()) return RowResult::End;
  enterImcuRow(jpeg);
  const bool handedOver = walk.coverage == Coverage::Band && jpeg.hooks.rowWasHandedOver &&
                          jpeg.hooks.rowWasHandedOver(jpeg);
  // A row that was handed over is still delivered and counted. After an error it is not, and
  // `imcuRow` stays where it was.
  if (!handedOver && !Walker(jpeg, samples, walk).run()) return RowResult::EntropyError;
  return deliverImcuRow(jpeg);
}

// Unlike Walker, this tolerates no failure, and it leaves counting the row to the caller.
bool passOverImcuRow(JpegInfo& jpeg, DecodeMcuFunc pass) {
  enterImcuRow(jpeg);
  for (uint32_t row = 0; row < jpeg.coef.mcuRows; ++row) {
    for (uint32_t column = 0; column < jpeg.scan.mcusPerRow; ++column) {
      jpeg.mcu = {firstMcuRow(jpeg) + row, column};
      if (!pass(&jpeg, nullptr)) return false;
    }
  }
  return true;
}

// Fixes the last argument at 0, which gives the call the signature that `pass_` needs.
int passOverAndRecord(JpegInfo* jpeg, Block* const* blocks) {
  return DRUVJ_DecodeMcuScan(jpeg, blocks, 0);
}

}  // namespace nalvo::jpeg
