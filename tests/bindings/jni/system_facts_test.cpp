// What the bindings ask of the system.
#include <gmock/gmock.h>

#include <cerrno>
#include <ctime>

#include "nalvo/host.h"
#include "nalvo/utility.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace nalvo::test {
namespace {

int64_t memoryFrom(std::string_view text) {
  const TempFile file(Bytes(text.begin(), text.end()));
  // The property points availableMemory() at the sample, so `file` has to live until that call
  // returns.
  nalvo_host_set_property("/proc/meminfo", file.c_str());
  const int64_t memory = availableMemory();
  nalvo_host_set_property("/proc/meminfo", "");
  return memory;
}

TEST(SystemFacts, MemoryIsReadByPosition) {
  // The third and fifth lines are added, 1000 + 500, whatever their labels. Without a fifth line
  // the result is 0, not 1000.
  EXPECT_EQ(memoryFrom("a: 1 kB\nb: 2 kB\nc: 1000 kB\nd: 4 kB\ne: 500 kB\n"), 1500);
  EXPECT_EQ(memoryFrom("a: 1 kB\nb: 2 kB\nc: 1000 kB\n"), 0);
  EXPECT_GT(availableMemory(), 0);
}

TEST(SystemFacts, VersionsAndTime) {
  // Has to come before the property is set below, as nothing here unsets it.
  EXPECT_EQ(android_version(), 0);
  nalvo_host_set_property("ro.build.version.release", "8.1.0");
  EXPECT_EQ(android_version(), 8);
  EXPECT_NEAR(gettime(), static_cast<double>(std::time(nullptr)), 60);

  LogCapture log;
  EXPECT_EQ(nalvo_njpeg_get_version(), 1);
  EXPECT_EQ(log.take().back(), "4 NxBitmapFactory: Version\t : 3 73 31 39983\n");
}

TEST(SystemFacts, TheVersionPrintGivesTheLogsResult) {
  const NalvoLogSink sink = nalvo_host_set_log_sink(nullptr);
  // With no sink, an error replaces the usual 1. The old sink is put back for later tests.
  EXPECT_EQ(nalvo_njpeg_get_version(), -EPERM);
  nalvo_host_set_log_sink(sink);
}

}  // namespace
}  // namespace nalvo::test
