// Reading whole rows from any kind of source.
#include "formats/common/row_source.h"

#include <algorithm>
#include <utility>

namespace nalvo::formats {

bool moveTo(IOHandle& io, int64_t offset) {
  const int64_t ahead = offset - io.position;
  if (ahead == 0) return true;
  if (ahead > 0) return NALVODRUV_Seek_IO(&io, ahead, SEEK_CUR) == offset;
  return NALVODRUV_Seek_IO(&io, offset, SEEK_SET) == offset;
}

bool RowSource::open(IOHandle& io, int64_t offset, size_t rowBytes) {
  io_ = &io;
  rowBytes_ = rowBytes;
  if (isMemory(io)) {
    offset = std::min(offset, io.size);
    held_ = static_cast<const uint8_t*>(io.source) + offset;
    heldCount_ = (io.size - offset) / rowBytes;
    return true;
  }
  // A header may claim rows of gigabytes. Unless the source holds one, no room is made for it.
  if (std::cmp_greater(rowBytes, io.size - offset)) return true;
  if (!block_.allocate(std::max(rowBytes, io.blockSize / rowBytes * rowBytes))) return false;
  held_ = block_.data();
  ended_ = !moveTo(io, offset);
  return true;
}

const uint8_t* RowSource::row(uint32_t index) {
  while (index >= firstHeld_ + heldCount_) {
    if (!readBlock()) return nullptr;
  }
  return held_ + (index - firstHeld_) * rowBytes_;
}

bool RowSource::readBlock() {
  if (ended_) return false;
  const size_t delivered = readFully(*io_, block_.data(), block_.size());
  ended_ = delivered < block_.size();
  firstHeld_ += heldCount_;
  heldCount_ = delivered / rowBytes_;
  return true;
}

}  // namespace nalvo::formats
