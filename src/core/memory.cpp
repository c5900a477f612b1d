// Hints to the system about large blocks.
#include "core/memory.h"

#include <sys/mman.h>

namespace nalvo {

void preferHugePages(void* block, size_t bytes) {
  constexpr size_t kHugePage = size_t{2} << 20;
  if (std::align(kHugePage, kHugePage, block, bytes) == nullptr) return;
  madvise(block, bytes - bytes % kHugePage, MADV_HUGEPAGE);
}

}  // namespace nalvo
