// The name by which the platform's decoders read a file that a native opened.
#include "bindings/jni/java_source.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/files.h"
#include "support/processes.h"

namespace nalvo::jni {
namespace {

using namespace test;

// The name leads to the very file opened, and where something else stands at it, as where /proc
// is not the kernel's, no name is given, so that the platform is not handed another file.
TEST(DescriptorName, LeadsToTheFileOpenedOrIsNone) {
  const Bytes held = {'h', 'e', 'l', 'd'};
  const TempFile file(held);
  const char* path = file.c_str();
  EXPECT_EQ(
      exitCodeOf([&] {
        const OpenedFile opened(path);
        const std::string name = descriptorName(opened);
        if (name.empty() || readFile(name) != held) return 2;
        if (!mountsOfItsOwn() || mount("none", "/proc", "tmpfs", 0, nullptr) != 0) return 3;
        if (mkdir("/proc/thread-self", 0700) != 0 || mkdir("/proc/thread-self/fd", 0700) != 0) {
          return 4;
        }
        const int planted = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (planted < 0 || write(planted, "planted", 7) != 7) return 5;
        close(planted);
        return descriptorName(opened).empty() ? 0 : 1;
      }),
      0);
}

}  // namespace
}  // namespace nalvo::jni
