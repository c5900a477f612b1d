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

// The first bytes of the file that `name` leads to, or "" where it leads to none.
std::string startOf(const std::string& name) {
  const int file = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return "";
  char text[16] = {};
  const ssize_t length = read(file, text, sizeof text - 1);
  close(file);
  return length > 0 ? std::string(text, static_cast<size_t>(length)) : "";
}

// The name leads to the very file opened, and where something else stands at it, as where /proc
// is not the kernel's, no name is given, so that the platform is not handed another file.
TEST(DescriptorName, LeadsToTheFileOpenedOrIsNone) {
  const TempFile file(Bytes{'h', 'e', 'l', 'd'});
  const char* path = file.c_str();
  EXPECT_EQ(
      exitCodeOf([path] {
        const OpenedFile opened(path);
        const std::string name = descriptorName(opened);
        if (name.empty() || startOf(name) != "held") return 2;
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
