// A descriptor's name leads to what the calling thread holds under that number.
#include "core/descriptor_link.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "support/files.h"
#include "support/processes.h"

namespace nalvo::test {
namespace {

// What reading the file that `link` names gives, or "" where it names none.
std::string readThrough(const DescriptorLink& link) {
  const int file = open(link.text(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return "";
  char text[16] = {};
  const ssize_t length = read(file, text, sizeof text - 1);
  close(file);
  return length > 0 ? std::string(text, static_cast<size_t>(length)) : "";
}

TEST(DescriptorLink, NamesTheFileOfTheCallingThreadsOwnTable) {
  const TempFile mine(Bytes{'m', 'i', 'n', 'e'});
  const TempFile others(Bytes{'o', 't', 'h', 'e', 'r'});
  // Every number below this one is taken in both tables, so the thread's open takes it too.
  const int number = open(others.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(number, 0);
  bool tookTheNumber = false, leads = false;
  std::string read;
  std::thread([&] {
    if (unshare(CLONE_FILES) != 0) return;
    close(number);
    const int held = open(mine.c_str(), O_RDONLY | O_CLOEXEC);
    tookTheNumber = held == number;
    const DescriptorLink link(held);
    leads = link.leadsToHeld();
    read = readThrough(link);
    close(held);
  }).join();
  close(number);
  ASSERT_TRUE(tookTheNumber);
  EXPECT_TRUE(leads);
  EXPECT_EQ(read, "mine");
}

// Descriptors of every length of number name their files, from one digit to the most that the
// limit of descriptors allows a process to hold.
TEST(DescriptorLink, NamesDescriptorsOfAnyNumber) {
  const TempFile file(Bytes{'h', 'e', 'l', 'd'});
  const char* path = file.c_str();
  EXPECT_EQ(exitCodeOf([path] {
              rlimit limit{};
              if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
              limit.rlim_cur = limit.rlim_max;
              if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
              const int held = open(path, O_RDONLY | O_CLOEXEC);
              const int highest = static_cast<int>(std::min<rlim_t>(limit.rlim_cur - 1, INT_MAX));
              for (const int number : {held, 1000, 9999, 10'000, highest}) {
                if (number > highest) continue;
                if (number != held && dup3(held, number, O_CLOEXEC) != number) return 4;
                const DescriptorLink link(number);
                if (link.text() != "/proc/thread-self/fd/" + std::to_string(number)) return 5;
                if (!link.leadsToHeld() || readThrough(link) != "held") return 6;
              }
              return 0;
            }),
            0);
}

// Waits until the process's first thread is a zombie, which it becomes only once it has let go of
// its descriptors. False where it is not one within a minute.
bool firstThreadHasEnded() {
  const std::string status = "/proc/self/task/" + std::to_string(getpid()) + "/stat";
  for (int look = 0; look < 60'000; ++look) {
    const int file = open(status.c_str(), O_RDONLY | O_CLOEXEC);
    char text[512] = {};
    const ssize_t length = file >= 0 ? read(file, text, sizeof text - 1) : -1;
    if (file >= 0) close(file);
    // The state follows the name, which is in parentheses.
    const char* end = length > 0 ? std::strrchr(text, ')') : nullptr;
    if (end != nullptr && end[1] == ' ' && end[2] == 'Z') return true;
    usleep(1000);
  }
  return false;
}

TEST(DescriptorLink, NamesTheFileAfterTheFirstThreadHasEnded) {
  const TempFile file(Bytes{'s', 't', 'i', 'l', 'l'});
  const char* path = file.c_str();
  EXPECT_EQ(exitCodeOf([path] {
              pthread_t thread;
              const auto run = [](void* name) -> void* {
                if (!firstThreadHasEnded()) std::_Exit(3);
                const int held = open(static_cast<const char*>(name), O_RDONLY | O_CLOEXEC);
                const DescriptorLink link(held);
                // The first thread's entries in /proc are gone by now: only this thread's remain.
                std::_Exit(link.leadsToHeld() && readThrough(link) == "still" ? 0 : 1);
              };
              if (pthread_create(&thread, nullptr, run, const_cast<char*>(path)) != 0) return 2;
              // Ends this thread alone, as pthread_exit() would, without unwinding the test's
              // frames.
              syscall(SYS_exit, 0);
              return 4;
            }),
            0);
}

// Where /proc is missing, or something else stands at the descriptor's name, that name leads to
// no file that the descriptor holds.
TEST(DescriptorLink, LeadsNowhereWhereProcIsNotTheKernels) {
  const TempFile file(Bytes{'h', 'e', 'l', 'd'});
  const char* path = file.c_str();
  EXPECT_EQ(exitCodeOf([path] {
              const int held = open(path, O_RDONLY | O_CLOEXEC);
              if (held < 0 || !mountsOfItsOwn()) return 2;
              if (mount("none", "/proc", "tmpfs", 0, nullptr) != 0) return 3;
              const DescriptorLink link(held);
              if (link.leadsToHeld()) return 4;
              const std::string folder = "/proc/thread-self";
              if (mkdir(folder.c_str(), 0700) != 0 || mkdir((folder + "/fd").c_str(), 0700) != 0) {
                return 5;
              }
              const int planted = open(link.text(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
              if (planted < 0) return 6;
              close(planted);
              return link.leadsToHeld() ? 7 : 0;
            }),
            0);
}

TEST(DescriptorLink, LeadsNowhereForADescriptorNotHeld) {
  EXPECT_FALSE(DescriptorLink(-1).leadsToHeld());
  const int closed = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(closed);
  EXPECT_FALSE(DescriptorLink(closed).leadsToHeld());
}

}  // namespace
}  // namespace nalvo::test
