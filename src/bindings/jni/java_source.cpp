// Measuring and naming the file that a native opened.
#include "bindings/jni/java_source.h"

#include <sys/stat.h>

#include "bindings/jni/natives.h"

namespace nalvo::jni {

int64_t sizeOfOpened(const OpenedFile& file) { return measureLogged(file, kDecoderLog); }

std::string descriptorName(const OpenedFile& file) {
  const int descriptor = file.file() ? fileno(file.file()) : -1;
  if (descriptor < 0) return {};
  std::string name = "/proc/self/fd/" + std::to_string(descriptor);
  struct stat held {
  }, named{};
  const bool same = fstat(descriptor, &held) == 0 && stat(name.c_str(), &named) == 0 &&
                    held.st_dev == named.st_dev && held.st_ino == named.st_ino;
  return same ? name : std::string();
}

}  // namespace nalvo::jni
