// Choosing which blocks to keep and which to hand out.
#include "dng/base/sample_pool.h"

#include <algorithm>
#include <utility>

#include "core/memory.h"

namespace nalvo::dng {

// Recycles the memory of finished blocks: take hands out the tightest fit or allocates, and keep
// stores a block if it is larger than the smallest one held.
SamplePool::Block SamplePool::allocate(size_t size) {
  Block block{std::make_unique_for_overwrite<uint8_t[]>(size), size};
  preferHugePages(block.bytes.get(), size);
  return block;
}

SamplePool::Block SamplePool::take(size_t size) {
  const std::lock_guard lock(mutex_);
  Block* best = nullptr;
  for (Block& block : kept_) {
    if (block.size >= size && (best == nullptr || block.size < best->size)) best = &block;
  }
  // The exchange leaves an empty block behind, which marks the place as free.
  return best != nullptr ? std::exchange(*best, {}) : allocate(size);
}

void SamplePool::keep(Block block) noexcept {
  if (block.size > kLargestKept) return;
  const std::lock_guard lock(mutex_);
  Block& smallest = *std::min_element(
      kept_.begin(), kept_.end(), [](const Block& a, const Block& b) { return a.size < b.size; });
  // Whichever block loses ends up in the parameter and is freed with it.
  if (smallest.size < block.size) std::swap(smallest, block);
}

}  // namespace nalvo::dng
