// The stored rows of an uncompressed image: in place from memory, else read block by block.
#pragma once

#include <cstdint>

#include "core/io.h"
#include "core/memory.h"

namespace nalvo::formats {

// Moves to `offset`. Going forward needs no rewind, which a stream may lack.
bool moveTo(IOHandle& io, int64_t offset);

class RowSource {
 public:
  // Rows of `rowBytes` (not 0) that start at `offset`. False when out of memory.
  [[nodiscard]] bool open(IOHandle& io, int64_t offset, size_t rowBytes);

  // Valid until the next call, whose index must not be smaller. Null once the source has ended.
  const uint8_t* row(uint32_t index);

 private:
  bool readBlock();

  IOHandle* io_ = nullptr;
  size_t rowBytes_ = 1;
  Buffer<uint8_t> block_;  // empty for a memory source, which is all at hand
  const uint8_t* held_ = nullptr;
  size_t firstHeld_ = 0;
  size_t heldCount_ = 0;
  bool ended_ = true;
};

}  // namespace nalvo::formats
