// Keeps the memory of finished images for the next ones. A screen tile's images would otherwise lie
// in fresh pages each time, and faulting those in takes longer than developing the tile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace nalvo::dng {

// Any number of threads may share one.
class SamplePool {
 public:
  // A decode holds two images at a time, so this serves two decodes side by side.
  static constexpr size_t kKeptBlocks = 4;
  // Bounds the memory that lies idle.
  static constexpr size_t kLargestKept = size_t{4} << 20;

  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
  };

  // A block that no pool has seen. Its contents are undefined.
  static Block allocate(size_t size);

  // The smallest kept block of at least `size` bytes, or else a new one.
  Block take(size_t size);
  // Frees what there is no room for: the smallest block, as that serves the fewest images.
  void keep(Block block) noexcept;

 private:
  std::mutex mutex_;
  // A free place has size 0.
  std::array<Block, kKeptBlocks> kept_;
};

}  // namespace nalvo::dng
