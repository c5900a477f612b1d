// Measuring and naming the file that a native opened.
#include "bindings/jni/java_source.h"

#include "bindings/jni/natives.h"
#include "core/descriptor_link.h"

namespace nalvo::jni {

int64_t sizeOfOpened(const OpenedFile& file) { return measureLogged(file, kDecoderLog); }

std::string descriptorName(const OpenedFile& file) {
  const DescriptorLink link(file.file() ? fileno(file.file()) : -1);
  return link.leadsToHeld() ? std::string(link.text()) : std::string();
}

}  // namespace nalvo::jni
