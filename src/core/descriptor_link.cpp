// The calling thread's names for its descriptors.
#include "core/descriptor_link.h"

#include <sys/stat.h>

#include <cstdio>

namespace nalvo {

// Writes the descriptor's /proc name once, then lets leadsToHeld() compare the file behind the
// descriptor with the one that the name reaches.
DescriptorLink::DescriptorLink(int descriptor) : descriptor_(descriptor) {
  std::snprintf(text_, sizeof text_, "/proc/thread-self/fd/%d", descriptor);
}

bool DescriptorLink::leadsToHeld() const {
  struct stat held {
  }, named{};
  return descriptor_ >= 0 && fstat(descriptor_, &held) == 0 && stat(text_, &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace nalvo
