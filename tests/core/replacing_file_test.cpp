// A save replaces its target whole or not at all, and writes in place only where it must.
#include "core/replacing_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <linux/capability.h>
#include <malloc.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string_view>
#include <thread>
#include <utility>

#include "support/file_failure.h"
#include "support/files.h"
#include "support/processes.h"

namespace nalvo::test {
namespace {

using testing::ElementsAre;

const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};
// Longer than kNew, so that a file written in place and not emptied keeps a tail.
const Bytes kLongOld(64, 'o');

// Writes kNew through a ReplacingFile and keeps it when `whole`. False when it could not open.
bool save(const std::string& path, bool whole,
          ReplacingFile::InPlace inPlace = ReplacingFile::InPlace::Allowed) {
  ReplacingFile file;
  if (!file.open(path.c_str(), inPlace)) return false;
  EXPECT_EQ(std::fwrite(kNew.data(), 1, kNew.size(), file.stream()), kNew.size());
  return file.keep(whole) == whole;
}

struct stat statusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

std::optional<Bytes> contentsOf(const std::string& path) {
  if (access(path.c_str(), F_OK) != 0) return std::nullopt;
  return readFile(path);
}

// A file that a save synced: its inode and size then, and the inode that the save's path held
// meanwhile, or 0 where it held nothing.
struct Synced {
  ino_t file;
  off_t size;
  ino_t atPath;
};
std::vector<Synced> synced;
std::string syncedPath;

void recordSync(int file) {
  struct stat status {
  }, atPath{};
  fstat(file, &status);
  const bool held = lstat(syncedPath.c_str(), &atPath) == 0;
  synced.push_back({status.st_ino, status.st_size, held ? atPath.st_ino : 0});
}

// A file that a save made, as anyone else could see it just then.
struct Made {
  std::string name;
  mode_t mode;
};
std::vector<Made> made;

void recordMade(int folder, const char* name) {
  struct stat status {};
  fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW);
  made.push_back({name, status.st_mode & 07777});
}

// A whole save is on the disk before it takes the name, so that a crash leaves the old file or
// the new one there, never an empty one.
TEST(ReplacingFile, ReplacesWholeOrNotAtAll) {
  for (const bool exists : {true, false}) {
    for (const bool whole : {true, false}) {
      SCOPED_TRACE(testing::Message() << "exists " << exists << ", whole " << whole);
      const TempFolder folder;
      const std::string path = folder.path("picture.jpg");
      if (exists) {
        writeFile(path, kOld);
        chmod(path.c_str(), 0604);
      }
      const ino_t old = exists ? statusOf(path).st_ino : 0;
      synced.clear();
      syncedPath = path;
      afterEachSync = recordSync;
      const bool saved = save(path, whole);
      afterEachSync = nullptr;
      ASSERT_TRUE(saved);
      if (whole) {
        EXPECT_THAT(synced, testing::Contains(
                                testing::FieldsAre(statusOf(path).st_ino, std::ssize(kNew), old)));
      }
      const std::optional<Bytes> before = exists ? std::optional(kOld) : std::nullopt;
      EXPECT_EQ(contentsOf(path), whole ? kNew : before);
      EXPECT_EQ(folder.names(), exists || whole ? std::vector<std::string>{"picture.jpg"}
                                                : std::vector<std::string>{});
      if (exists) {
        EXPECT_EQ(statusOf(path).st_mode & 07777, 0604);
      }
    }
  }
}

// A file made to replace another is its owner's alone from the moment it is made, whatever a new
// file would get: no one else may read the new contents of a private file before they take its
// mode. So it is where the file system has no unnamed files, and the new contents go into a
// hidden file that anyone may look for from the start.
TEST(ReplacingFile, KeepsTheNewContentsOfAPrivateFileFromOthers) {
  for (const bool unnamedFiles : {true, false}) {
    SCOPED_TRACE(unnamedFiles ? "with unnamed files" : "without unnamed files");
    const TempFolder folder;
    const std::string path = folder.path("private.jpg");
    writeFile(path, kOld);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    made.clear();
    const mode_t usual = umask(0);
    if (!unnamedFiles) nextExclusiveCreationFails = EOPNOTSUPP;
    afterNextExclusiveCreation = recordMade;
    const bool saved = save(path, true);
    umask(usual);
    afterNextExclusiveCreation = nullptr;
    ASSERT_TRUE(saved);
    EXPECT_EQ(nextExclusiveCreationFails, 0);
    ASSERT_EQ(made.size(), 1) << "the save made no new file";
    EXPECT_EQ(made[0].mode & 077, 0) << std::oct << made[0].mode;
    EXPECT_EQ(statusOf(path).st_mode & 07777, 0600);
    EXPECT_EQ(readFile(path), kNew);
    EXPECT_THAT(folder.names(), ElementsAre("private.jpg"));
  }
}

TEST(ReplacingFile, ReplacesWhatALinkPointsTo) {
  const TempFolder here, there;
  writeFile(there.path("real.jpg"), kOld);
  ASSERT_EQ(symlink(there.path("real.jpg").c_str(), here.path("link.jpg").c_str()), 0);
  ASSERT_TRUE(save(here.path("link.jpg"), true));
  EXPECT_TRUE(S_ISLNK(statusOf(here.path("link.jpg")).st_mode));
  EXPECT_EQ(readFile(there.path("real.jpg")), kNew);
  EXPECT_THAT(here.names(), ElementsAre("link.jpg"));
  EXPECT_THAT(there.names(), ElementsAre("real.jpg"));
}

// The new file is made beside the path that the last link names, and takes that name when whole.
TEST(ReplacingFile, MakesWhatALinkToNothingNamesOnlyWhenWhole) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> links;  // name in `here`, what it names
    std::string made;                                        // the file that the save makes
  };
  const TempFolder here, there;
  const Case cases[] = {
      {"into another folder", {{"link.jpg", there.path("new.jpg")}}, there.path("new.jpg")},
      {"relative to the link's folder", {{"link.jpg", "sub/new.jpg"}}, here.path("sub/new.jpg")},
      {"through a second link",
       {{"link.jpg", "second.jpg"}, {"second.jpg", there.path("new.jpg")}},
       there.path("new.jpg")},
  };
  ASSERT_EQ(mkdir(here.path("sub").c_str(), 0700), 0);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    for (const auto& [name, target] : test.links) {
      ASSERT_EQ(symlink(target.c_str(), here.path(name).c_str()), 0);
    }
    const std::vector<std::string> names = here.names();
    ASSERT_TRUE(save(here.path("link.jpg"), false));
    EXPECT_EQ(here.names(), names);
    EXPECT_THAT(there.names(), testing::IsEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(here.path("sub")));
    EXPECT_EQ(contentsOf(test.made), std::nullopt);
    ASSERT_TRUE(save(here.path("link.jpg"), true));
    EXPECT_EQ(readFile(test.made), kNew);
    EXPECT_TRUE(S_ISLNK(statusOf(here.path("link.jpg")).st_mode));
    EXPECT_EQ(here.names(), names);
    for (const auto& [name, target] : test.links) unlink(here.path(name).c_str());
    unlink(test.made.c_str());
  }
}

TEST(ReplacingFile, WritesDevicesPipesAndSharedFilesInPlace) {
  ASSERT_TRUE(save("/dev/null", true));
  EXPECT_FALSE(save("/dev/null", true, ReplacingFile::InPlace::Refused));

  const TempFolder folder;
  const std::string pipe = folder.path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_TRUE(save(pipe, true));
  Bytes got(kNew.size() + 1);
  EXPECT_EQ(read(reader, got.data(), got.size()), std::ssize(kNew));
  close(reader);

  // Both names of a file with two see what is written, and only that.
  writeFile(folder.path("one.jpg"), kLongOld);
  ASSERT_EQ(link(folder.path("one.jpg").c_str(), folder.path("two.jpg").c_str()), 0);
  ASSERT_TRUE(save(folder.path("one.jpg"), true));
  EXPECT_EQ(readFile(folder.path("two.jpg")), kNew);
  EXPECT_THAT(folder.names(), ElementsAre("one.jpg", "pipe", "two.jpg"));

  // Where writing in place is refused, they are left as they are, and still one file.
  writeFile(folder.path("one.jpg"), kOld);
  EXPECT_FALSE(save(folder.path("two.jpg"), true, ReplacingFile::InPlace::Refused));
  EXPECT_EQ(statusOf(folder.path("two.jpg")).st_nlink, 2);
  EXPECT_EQ(readFile(folder.path("two.jpg")), kOld);
  EXPECT_THAT(folder.names(), ElementsAre("one.jpg", "pipe", "two.jpg"));
}

// Whether the process `child` waits in the open of a pipe for its other end.
bool waitsForTheOtherEnd(pid_t child) {
  const std::string wait = "wait_for_partner";
  const int file =
      ::open(("/proc/" + std::to_string(child) + "/wchan").c_str(), O_RDONLY | O_CLOEXEC);
  char where[64] = {};
  const ssize_t length = file >= 0 ? read(file, where, sizeof where) : -1;
  if (file >= 0) close(file);
  return std::string_view(where, static_cast<size_t>(std::max<ssize_t>(length, 0))) == wait;
}

// All that a pipe's reader gets until its writer closes, and one byte more at most.
Bytes readAll(int reader, size_t expected) {
  Bytes got(expected + 1);
  size_t length = 0;
  while (length < got.size()) {
    const ssize_t part = read(reader, got.data() + length, got.size() - length);
    if (part <= 0) break;
    length += static_cast<size_t>(part);
  }
  got.resize(length);
  return got;
}

// A pipe that nobody reads yet keeps the save waiting for its reader, as fopen would, whether its
// name or a descriptor's link in /proc leads to it. The reader opens only once the save waits,
// and gets the whole picture.
TEST(ReplacingFile, WaitsForThePipesReader) {
  for (const bool throughProc : {false, true}) {
    SCOPED_TRACE(throughProc ? "through a link of /proc" : "by its name");
    const TempFolder folder;
    const std::string pipe = folder.path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      alarm(20);  // a save that nobody reads ends, and fails the case
      // Held only by its path, which gives the pipe neither end.
      const int held = ::open(pipe.c_str(), O_PATH | O_CLOEXEC);
      std::_Exit(save(throughProc ? "/proc/self/fd/" + std::to_string(held) : pipe, true) ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    bool waiting = false;
    // Judged by what the child does, however long it takes to get there.
    while (!waiting && waitpid(child, &status, WNOHANG) == 0) {
      waiting = waitsForTheOtherEnd(child);
      if (!waiting) usleep(1000);
    }
    EXPECT_TRUE(waiting) << "the save ended without waiting for a reader";
    if (waiting) {
      const int reader = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
      EXPECT_EQ(readAll(reader, kNew.size()), kNew);
      close(reader);
      waitpid(child, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  }
}

// What a test holds open, which a link of /proc names by its number.
struct Held {
  explicit Held(int descriptor, int reader = -1) : descriptor(descriptor), reader(reader) {}
  Held(Held&& other) noexcept
      : descriptor(std::exchange(other.descriptor, -1)), reader(std::exchange(other.reader, -1)) {}
  Held& operator=(Held&&) = delete;
  ~Held() {
    for (const int end : {descriptor, reader}) {
      if (end >= 0) close(end);
    }
  }

  // All that the descriptor's file holds, or what its pipe has for the reader.
  Bytes bytes() const {
    Bytes got(4096);
    const ssize_t length = reader >= 0 ? read(reader, got.data(), got.size())
                                       : pread(descriptor, got.data(), got.size(), 0);
    got.resize(static_cast<size_t>(std::max<ssize_t>(length, 0)));
    return got;
  }

  int descriptor;
  int reader;  // the other end, where the descriptor writes a pipe
};

Held heldFile(const std::string& path) {
  writeFile(path, kLongOld);
  return Held(::open(path.c_str(), O_RDWR | O_CLOEXEC));
}

// A descriptor's link in /proc leads to the file that it holds, whatever name that has now, or
// none. The save writes that in place, as fopen would, and makes nothing at the link's text,
// which is no path.
TEST(ReplacingFile, WritesInPlaceWhatALinkOfProcLeadsTo) {
  struct HeldKind {
    const char* label;
    Held (*make)(const TempFolder& folder);
  };
  const HeldKind kinds[] = {
      {"a file whose name is gone",
       [](const TempFolder& folder) {
         Held held = heldFile(folder.path("gone.jpg"));
         unlink(folder.path("gone.jpg").c_str());
         return held;
       }},
      {"a memory file",
       [](const TempFolder&) {
         Held held(memfd_create("picture", MFD_CLOEXEC));
         EXPECT_EQ(write(held.descriptor, kLongOld.data(), kLongOld.size()), std::ssize(kLongOld));
         return held;
       }},
      {"a pipe with a reader",
       [](const TempFolder&) {
         int ends[2] = {-1, -1};
         EXPECT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
         return Held(ends[1], ends[0]);
       }},
      {"a named file", [](const TempFolder& folder) { return heldFile(folder.path("named.jpg")); }},
  };
  for (const HeldKind& kind : kinds) {
    for (const char* way : {"/proc/self/fd/", "/dev/fd/", "/dev/stdout"}) {
      SCOPED_TRACE(testing::Message() << kind.label << " through " << way);
      const TempFolder folder;
      const Held held = kind.make(folder);
      ASSERT_GE(held.descriptor, 0);
      const std::vector<std::string> names = folder.names();
      // The text of a memory file's link, which a save run as root could make as a path.
      const char* memoryText = "/memfd:picture (deleted)";
      const bool memoryTextThere = access(memoryText, F_OK) == 0;
      struct stat before {};
      fstat(held.descriptor, &before);
      bool saved = false;
      if (std::string_view(way) == "/dev/stdout") {
        std::fflush(stdout);
        const int usual = dup(STDOUT_FILENO);
        dup2(held.descriptor, STDOUT_FILENO);
        saved = save(way, true);
        dup2(usual, STDOUT_FILENO);
        close(usual);
      } else {
        saved = save(way + std::to_string(held.descriptor), true);
      }
      EXPECT_TRUE(saved);
      EXPECT_EQ(held.bytes(), kNew);
      EXPECT_EQ(folder.names(), names);
      EXPECT_EQ(access(memoryText, F_OK) == 0, memoryTextThere);
      // A named file is still the one that the descriptor holds.
      if (!names.empty()) {
        EXPECT_EQ(statusOf(folder.path(names.front())).st_ino, before.st_ino);
        EXPECT_EQ(readFile(folder.path(names.front())), kNew);
      }
    }
  }

  // Writing in place is all that such a link leaves, and a save that refuses it fails.
  const TempFolder folder;
  const Held held = heldFile(folder.path("named.jpg"));
  EXPECT_FALSE(save("/proc/self/fd/" + std::to_string(held.descriptor), true,
                    ReplacingFile::InPlace::Refused));
  EXPECT_EQ(readFile(folder.path("named.jpg")), kLongOld);
}

// Where a memory file's seals forbid writing it anew, the save fails before it empties the file;
// seals that allow it leave the save as it is.
TEST(ReplacingFile, KeepsAMemoryFileThatItsSealsForbidWriting) {
  const std::pair<int, bool> cases[] = {
      {F_SEAL_WRITE, false},  {F_SEAL_FUTURE_WRITE, false}, {F_SEAL_GROW, false},
      {F_SEAL_SHRINK, false}, {F_SEAL_SEAL, true},
  };
  for (const auto& [seal, saved] : cases) {
    SCOPED_TRACE(testing::Message() << "seal " << seal);
    const Held held(memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    ASSERT_EQ(write(held.descriptor, kLongOld.data(), kLongOld.size()), std::ssize(kLongOld));
    ASSERT_EQ(fcntl(held.descriptor, F_ADD_SEALS, seal), 0);
    EXPECT_EQ(save("/proc/self/fd/" + std::to_string(held.descriptor), true), saved);
    EXPECT_EQ(held.bytes(), saved ? kNew : kLongOld);
  }
}

// A file mounted over the target's name, as a container's single-file volume is, cannot be
// renamed over, so it is written in place through the mount, as fopen writes it.
TEST(ReplacingFile, WritesAFileMountedOverItsNameInPlace) {
  const TempFolder folder, elsewhere;
  const std::string target = folder.path("a.jpg"), mounted = elsewhere.path("volume.jpg");
  writeFile(target, kOld);
  writeFile(mounted, kLongOld);
  const int result = exitCodeOf([&] {
    if (!mountsOfItsOwn() ||
        mount(mounted.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return 2;
    }
    const bool refused =
        !save(target, true, ReplacingFile::InPlace::Refused) && readFile(mounted) == kLongOld;
    return refused && save(target, true) && readFile(target) == kNew ? 0 : 1;
  });
  if (result == 2) GTEST_SKIP() << "this process cannot mount a file";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile(mounted), kNew);
  EXPECT_EQ(readFile(target), kOld);
  EXPECT_THAT(folder.names(), ElementsAre("a.jpg"));
  EXPECT_THAT(elsewhere.names(), ElementsAre("volume.jpg"));
}

// Every entry under `top`, by its path there: a link's text, a file's bytes, or a folder's.
void addTree(const std::string& top, const std::string& under,
             std::map<std::string, std::string>& tree) {
  for (const std::string& name : namesIn(top + under)) {
    const std::string path = under + "/" + name;
    const struct stat status = statusOf(top + path);
    if (S_ISLNK(status.st_mode)) {
      tree[path] = "-> " + std::filesystem::read_symlink(top + path).string();
    } else if (S_ISDIR(status.st_mode)) {
      tree[path] = "folder";
      addTree(top, path, tree);
    } else {
      const Bytes bytes = readFile(top + path);
      tree[path] = std::string(bytes.begin(), bytes.end());
    }
  }
}

std::map<std::string, std::string> treeUnder(const std::string& top) {
  std::map<std::string, std::string> tree;
  addTree(top, "", tree);
  return tree;
}

// Folders, a file, and links to them: to folders, through other links, up with "..", along a
// chain of 40 and one of 41, nested 40 and 41 deep, round a loop, with a long text, along two
// chains in one text, which make 40 or 42 though neither is more than 21, along chains in the
// texts of two last links one after the other, which make 40 or 41, out through /proc from a path
// or a link's text, and to a file's name with a slash after it.
void plantTree(const std::string& top) {
  for (const char* folder : {"a", "a/deep", "b"}) mkdir((top + "/" + folder).c_str(), 0700);
  writeFile(top + "/a/x.jpg", kOld);
  writeFile(top + "/file", kOld);
  const std::pair<const char*, const char*> links[] = {
      {"la", "a"},
      {"ldeep", "a/deep"},
      {"chain", "la"},
      {"through", "la/deep"},
      {"up", "ldeep/.."},
      {"abs", "/proc/self/cwd/b"},
      {"lx.jpg", "la/x.jpg"},
      {"lf", "file"},
      {"even", "l23/../l22"},
      {"twice", "l22/../l21"},
      {"even.jpg", "l23/../l22/x.jpg"},
      {"twice.jpg", "l22/../l21/x.jpg"},
      {"pass.jpg", "l23/pass.jpg"},
      {"a/pass.jpg", "../l23/x.jpg"},
      {"relay.jpg", "l22/relay.jpg"},
      {"a/relay.jpg", "../l23/x.jpg"},
      {"cwd5", "/proc/self/cwd/l5"},
      {"cwd4", "/proc/self/cwd/l4"},
      {"lslash.jpg", "a/x.jpg/"},
  };
  for (const auto& [name, text] : links) symlink(text, (top + "/" + name).c_str());
  for (int link = 1; link <= 41; ++link) {
    const std::string next = link == 41 ? "a" : "l" + std::to_string(link + 1);
    symlink(next.c_str(), (top + "/l" + std::to_string(link)).c_str());
    // Each text goes on past the next link, which must be walked before the rest of it.
    const std::string within = link == 41 ? "a" : "n" + std::to_string(link + 1) + "/.";
    symlink(within.c_str(), (top + "/n" + std::to_string(link)).c_str());
  }
  // A text nearly as long as a path may be, to follow in a path as long, whose rest is slashes
  // or names still to walk.
  symlink(("la" + std::string(4000, '/') + "deep").c_str(), (top + "/lwide").c_str());
  symlink("loopb", (top + "/loopa").c_str());
  symlink("loopa", (top + "/loopb").c_str());
}

// A link that another program turns into a folder or a file, between the walk's look at it and
// the reading of its text, or between the open of the folder that it was and that look.
struct LinkTurned {
  const char* label;
  std::atomic<EntryHook>& when;
  EntryHook turn;
  const char* path;
  const char* saved;  // the file that ends with the new picture
};

void turnIntoAFile(int folder, const char* /*name*/) { renameat(folder, "file.jpg", folder, "la"); }
void turnIntoAFolder(int folder, const char* /*name*/) {
  unlinkat(folder, "la", 0);
  renameat(folder, "c", folder, "la");
}

const LinkTurned kLinksTurned[] = {
    {"the last, into a file, once looked at", afterNextLook, turnIntoAFile, "la", "la"},
    {"a folder's, into a folder, once looked at", afterNextLook, turnIntoAFolder, "la/x.jpg",
     "la/x.jpg"},
    {"a folder's, into a folder, once opened", beforeNextLook, turnIntoAFolder, "la/x.jpg",
     "la/x.jpg"},
};

// The save reaches what the kernel would have met, the link or what took its place, and saves
// it: never a failure for a link that was there a moment before.
TEST(ReplacingFile, FollowsALinkThatTurnsIntoAnotherEntry) {
  for (const LinkTurned& turned : kLinksTurned) {
    SCOPED_TRACE(turned.label);
    const TempFolder folder;
    for (const char* made : {"a", "c"}) mkdir(folder.path(made).c_str(), 0700);
    for (const char* file : {"a/x.jpg", "c/x.jpg", "file.jpg"}) writeFile(folder.path(file), kOld);
    symlink(turned.path == std::string_view("la") ? "a/x.jpg" : "a", folder.path("la").c_str());
    turned.when = turned.turn;
    errno = 0;
    EXPECT_TRUE(save(folder.path(turned.path), true)) << std::strerror(errno);
    EXPECT_EQ(turned.when.load(), nullptr);
    turned.when = nullptr;
    EXPECT_EQ(readFile(folder.path(turned.saved)), kNew);
    EXPECT_EQ(readFile(folder.path("a/x.jpg")), kOld);
    EXPECT_FALSE(S_ISLNK(statusOf(folder.path("la")).st_mode));
  }
}

// Where no folder on the way is shared, a save reaches what the kernel's own open reaches, and
// fails where that fails, with its errno, though it follows the links on the way itself. It does so
// within what a caller's thread may have, whatever the links: a stack of 64 KiB and 16 descriptors.
TEST(ReplacingFile, WalksAPathAsTheKernelDoes) {
  constexpr int kSaved = 255;  // as a child's exit code, which no errno is
  const std::string longest = "a/" + std::string(PATH_MAX - 1 - 7, '/') + "x.jpg";
  std::vector<int> folders;  // held open for their links in /proc
  const std::vector<std::function<std::string(const std::string& top)>> paths = {
      [](auto&) { return "a/x.jpg"; },
      [](auto&) { return "./a/../b/new.jpg"; },
      [](auto&) { return "a//deep///new.jpg"; },
      [](auto&) { return "la/x.jpg"; },
      [](auto&) { return "chain/x.jpg"; },
      [](auto&) { return "through/new.jpg"; },
      [](auto&) { return "up/x.jpg"; },
      [](auto&) { return "ldeep/../x.jpg"; },
      [](auto&) { return "abs/new.jpg"; },
      [](auto&) { return "lx.jpg"; },
      [](auto&) { return "l2/x.jpg"; },
      [](auto&) { return "l1/x.jpg"; },
      [](auto&) { return "n2/x.jpg"; },
      [](auto&) { return "n1/x.jpg"; },
      [](auto&) { return "loopa/x.jpg"; },
      [](auto&) { return "lwide" + std::string(4000, '/') + "new.jpg"; },
      [](auto&) {
        std::string rest = "../deep/";
        while (rest.size() < 4000) rest += "./";
        return "lwide/" + rest + "new.jpg";
      },
      [](auto&) { return "lf/x.jpg"; },
      // The kernel counts the links of a path all together, those inside a link's text and
      // those of /proc too.
      [](auto&) { return "l22/../l22/x.jpg"; },
      [](auto&) { return "l22/../l21/x.jpg"; },
      [](auto&) { return "even/x.jpg"; },
      [](auto&) { return "twice/x.jpg"; },
      [](auto&) { return "even.jpg"; },
      [](auto&) { return "twice.jpg"; },
      [](auto&) { return "pass.jpg"; },
      [](auto&) { return "relay.jpg"; },
      [](auto&) { return "/proc/self/cwd/l4/x.jpg"; },
      [](auto&) { return "/proc/self/cwd/l3/x.jpg"; },
      [](auto&) { return "cwd5/x.jpg"; },
      [](auto&) { return "cwd4/x.jpg"; },
      // A name with a slash after it must be a folder's.
      [](auto&) { return "a/x.jpg/"; },
      [](auto&) { return "b/new.jpg/"; },
      [](auto&) { return "lslash.jpg"; },
      [](auto&) { return "lf/"; },
      [](auto&) { return "missing/new.jpg"; },
      [](auto&) { return "/proc/self/cwd/a/x.jpg"; },
      [&](auto& top) {
        folders.push_back(::open((top + "/b").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        return "/proc/self/fd/" + std::to_string(folders.back()) + "/new.jpg";
      },
      [](auto& top) { return "/proc/.." + top + "/la/x.jpg"; },
      [&](auto&) { return longest; },
      [&](auto&) { return longest + "x"; },
      // A name longer than any folder takes.
      [](auto&) { return "a/" + std::string(3000, 'n'); },
  };
  const std::filesystem::path usual = std::filesystem::current_path();
  for (const auto& pathIn : paths) {
    const TempFolder byKernel, bySave;
    for (const TempFolder* tree : {&byKernel, &bySave}) plantTree(tree->path());
    std::filesystem::current_path(byKernel.path());
    const std::string kernelPath = pathIn(byKernel.path());
    SCOPED_TRACE(kernelPath.size() < 100 ? kernelPath
                                         : std::to_string(kernelPath.size()) + " bytes");
    const int file = ::open(kernelPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int refusal = errno;
    const bool opened = file >= 0 && write(file, kNew.data(), kNew.size()) == std::ssize(kNew);
    if (file >= 0) close(file);
    std::filesystem::current_path(bySave.path());
    const std::string savePath = pathIn(bySave.path());
    const int saved = exitCodeOf([&] {
      alarm(20);  // a walk that never ends fails the case
      const rlimit few{16, 16};
      if (setrlimit(RLIMIT_NOFILE, &few) != 0) return 2;
      return onAStackOf(64 << 10, [&] {
        errno = 0;
        return save(savePath, true) ? kSaved : errno;
      });
    });
    std::filesystem::current_path(usual);
    EXPECT_EQ(saved, opened ? kSaved : refusal) << std::strerror(saved);
    EXPECT_EQ(treeUnder(bySave.path()), treeUnder(byKernel.path()));
  }
  for (const int folder : folders) close(folder);
}

// Names as long as a folder takes, and paths as long as the system takes.
TEST(ReplacingFile, FindsRoomForItsNewFileBesideAnyName) {
  const std::string accented = "\xc3\xa9";  // two bytes, which a cut must not split
  std::string longAccented;
  while (longAccented.size() + accented.size() <= NAME_MAX) longAccented += accented;
  longAccented += "x";
  const TempFolder folder, deepFolder;
  std::string deep = deepFolder.path();
  while (PATH_MAX - 2 - deep.size() > 250) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  const std::pair<std::string, std::string> places[] = {
      {folder.path(), std::string(236, 'a')},
      {folder.path(), std::string(250, 'b')},
      {folder.path(), std::string(NAME_MAX, 'c')},
      {folder.path(), longAccented},
      {deep, std::string(PATH_MAX - 2 - deep.size(), 'e')},
  };
  for (const auto& place : places) {
    const std::string &holder = place.first, &name = place.second;
    const std::string path = holder + "/" + name;
    SCOPED_TRACE(testing::Message()
                 << "a name of " << name.size() << " bytes in a path of " << path.size());
    ASSERT_LT(path.size(), PATH_MAX);
    for (const bool exists : {false, true}) {
      if (exists) writeFile(path, kOld);
      const auto holds = [&] { return std::filesystem::directory_iterator(holder)->path(); };
      ASSERT_TRUE(save(path, false));
      EXPECT_EQ(contentsOf(path), exists ? std::optional(kOld) : std::nullopt);
      EXPECT_TRUE(exists ? holds() == path : std::filesystem::is_empty(holder));
      ASSERT_TRUE(save(path, true));
      EXPECT_EQ(contentsOf(path), kNew);
      EXPECT_EQ(holds(), path);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(holder), {}), 1);
      unlink(path.c_str());
    }
  }
}

// Failures of the file system later in a save: a disk's error on the look at the target, which
// says nothing of whether it is there, and on the sync or the close of the new file.
const NewFileFailure kLaterFailures[] = {
    {"an error in looking at the target", nextLookFails, EIO},
    {"an error in syncing the new file", nextSyncFails, EIO},
    {"an error in closing the new file", nextStreamCloseFails, EIO},
};

// Only a folder that refuses new files leaves writing in place; any other failure to make, open,
// sync or close the new file, or to look at the target, fails the save and leaves the path as it
// was, the hidden file that stands in for an unnamed one gone too.
TEST(ReplacingFile, FailsWhereItCannotMakeItsNewFile) {
  for (const std::span<const NewFileFailure> failures :
       {std::span<const NewFileFailure>(kNewFileFailures),
        std::span<const NewFileFailure>(kLaterFailures)}) {
    for (const NewFileFailure& failure : failures) {
      for (const bool exists : {false, true}) {
        for (const bool unnamedFiles : {true, false}) {
          // The file system's lack of unnamed files takes the first failure to make a file.
          if (!unnamedFiles && &failure.armed == &nextExclusiveCreationFails) continue;
          SCOPED_TRACE(testing::Message() << failure.label << (exists ? ", over a file" : ", new")
                                          << (unnamedFiles ? "" : ", without unnamed files"));
          const TempFolder folder;
          const std::string path = folder.path("a.jpg");
          if (exists) writeFile(path, kOld);
          const std::vector<int> descriptors = openDescriptors();
          if (!unnamedFiles) nextExclusiveCreationFails = EOPNOTSUPP;
          failure.armed = failure.error;
          EXPECT_FALSE(save(path, true));
          nextExclusiveCreationFails = 0;
          EXPECT_EQ(failure.armed, 0);
          EXPECT_EQ(openDescriptors(), descriptors);
          EXPECT_EQ(contentsOf(path), exists ? std::optional(kOld) : std::nullopt);
          EXPECT_EQ(folder.names().size(), exists ? 1 : 0);
        }
      }
    }
  }

  const TempFolder folder;
  const std::string path = folder.path("a.jpg");
  writeFile(path, kOld);
  const ino_t before = statusOf(path).st_ino;
  nextExclusiveCreationFails = EACCES;
  ASSERT_TRUE(save(path, true));
  EXPECT_EQ(readFile(path), kNew);
  EXPECT_EQ(statusOf(path).st_ino, before);
  nextExclusiveCreationFails = EACCES;
  EXPECT_FALSE(save(path, true, ReplacingFile::InPlace::Refused));
  unlink(path.c_str());
  nextExclusiveCreationFails = EACCES;
  EXPECT_FALSE(save(path, true));
  EXPECT_THAT(folder.names(), testing::IsEmpty());
}

// Fills the file system that holds `folder` with a file there, until it takes no more bytes.
bool fillUp(const TempFolder& folder) {
  const int filler = ::open(folder.path("filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const Bytes block(4096, 'f');
  ssize_t written = 0;
  while (filler >= 0 && (written = write(filler, block.data(), block.size())) > 0) {
  }
  const bool full = written < 0 && errno == ENOSPC;
  if (filler >= 0) close(filler);
  return full;
}

// A disk that fills up takes no more of the new contents, and the save then fails, with or without
// unnamed files, and leaves the path as it was: nothing is left beside it, and nothing held.
TEST(ReplacingFile, FailsAndLeavesThePathAsItWasWhereTheDiskIsFull) {
  for (const bool unnamedFiles : {true, false}) {
    for (const bool exists : {false, true}) {
      SCOPED_TRACE(testing::Message() << (exists ? "over a file" : "new")
                                      << (unnamedFiles ? "" : ", without unnamed files"));
      const TempFolder folder;
      const int result = exitCodeOf([&] {
        // A small file system of the child's own, which ends with it.
        if (!mountsOfItsOwn() ||
            mount("none", folder.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
          return 2;
        }
        const std::string path = folder.path("a.jpg");
        if (exists) writeFile(path, kOld);
        if (!fillUp(folder)) return 3;
        const std::vector<std::string> names = folder.names();
        const std::vector<int> descriptors = openDescriptors();
        if (!unnamedFiles) nextExclusiveCreationFails = EOPNOTSUPP;
        ReplacingFile file;
        if (!file.open(path.c_str())) return 4;
        const bool written = std::fwrite(kNew.data(), 1, kNew.size(), file.stream()) == kNew.size();
        if (file.keep(written)) return 1;
        const bool asItWas = contentsOf(path) == (exists ? std::optional(kOld) : std::nullopt) &&
                             folder.names() == names;
        return asItWas && nextExclusiveCreationFails == 0 && openDescriptors() == descriptors ? 0
                                                                                              : 5;
      });
      if (result == 2) GTEST_SKIP() << "this process cannot mount a file system";
      EXPECT_EQ(result, 0);
      EXPECT_THAT(folder.names(), testing::IsEmpty());
    }
  }
}

// A way for a save to end. `make` readies its target in `folder`, adds to `held` what the case
// holds open for it, and gives its path.
struct Ending {
  const char* label;
  std::string (*make)(const TempFolder& folder, std::vector<int>& held);
  bool opens;
  bool whole = true;
  ReplacingFile::InPlace inPlace = ReplacingFile::InPlace::Allowed;
  bool streamFails = false;
  bool takes = true;  // whether the target takes all that is written
};

std::string newFile(const TempFolder& folder, std::vector<int>& /*held*/) {
  return folder.path("a.jpg");
}

std::string oldFile(const TempFolder& folder, std::vector<int>& /*held*/) {
  writeFile(folder.path("a.jpg"), kOld);
  return folder.path("a.jpg");
}

std::string twoNames(const TempFolder& folder, std::vector<int>& /*held*/) {
  writeFile(folder.path("a.jpg"), kLongOld);
  link(folder.path("a.jpg").c_str(), folder.path("b.jpg").c_str());
  return folder.path("a.jpg");
}

std::string nullDevice(const TempFolder& /*folder*/, std::vector<int>& /*held*/) {
  return "/dev/null";
}

std::string fullDevice(const TempFolder& /*folder*/, std::vector<int>& /*held*/) {
  return "/dev/full";
}

// Names that take up room in the walk, which skips the slashes after a name at once.
std::string folderOver(size_t bytes) {
  std::string names;
  while (names.size() < bytes) names += "./";
  return names;
}

// A path that goes on past a link whose text goes on past another link's text, each nearly as
// long as a path may be: the walk grows its room for the first text, and again for the second.
std::string twiceGrown(const TempFolder& folder, std::vector<int>& /*held*/) {
  mkdir(folder.path("a").c_str(), 0700);
  symlink(("a/" + folderOver(4000)).c_str(), folder.path("wide").c_str());
  symlink(("wide/" + folderOver(4000)).c_str(), folder.path("wider").c_str());
  const std::string start = folder.path("wider/");
  return start + folderOver(4000 - start.size()) + "a.jpg";
}

const Ending kEndings[] = {
    {"a new file", newFile, true},
    {"a new file, dropped", newFile, true, false},
    {"a replaced file", oldFile, true},
    {"a replaced file, dropped", oldFile, true, false},
    {"a file with two names, written in place", twoNames, true},
    {"a pipe with a reader",
     [](const TempFolder& folder, std::vector<int>& held) {
       mkfifo(folder.path("pipe").c_str(), 0600);
       held.push_back(::open(folder.path("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
       return folder.path("pipe");
     },
     true},
    {"a device", nullDevice, true},
    {"a file reached through a link of /proc",
     [](const TempFolder& folder, std::vector<int>& held) {
       Held file = heldFile(folder.path("held.jpg"));
       held.push_back(std::exchange(file.descriptor, -1));
       return "/proc/self/fd/" + std::to_string(held.back());
     },
     true},
    {"a file with two names, where writing in place is refused", twoNames, false, true,
     ReplacingFile::InPlace::Refused},
    {"a path through a missing folder",
     [](const TempFolder& folder, std::vector<int>& /*held*/) {
       return folder.path("missing/a.jpg");
     },
     false},
    {"a device whose stream cannot be had", nullDevice, false, true,
     ReplacingFile::InPlace::Allowed, true},
    {"a device that takes no bytes", fullDevice, true, true, ReplacingFile::InPlace::Allowed, false,
     false},
    {"a device that takes no bytes, dropped", fullDevice, true, false},
    {"a memory file whose seal forbids emptying it",
     [](const TempFolder& /*folder*/, std::vector<int>& held) {
       held.push_back(memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
       EXPECT_EQ(write(held.back(), kLongOld.data(), kLongOld.size()), std::ssize(kLongOld));
       fcntl(held.back(), F_ADD_SEALS, F_SEAL_SHRINK);
       return "/proc/self/fd/" + std::to_string(held.back());
     },
     false},
    {"a file reached through a link with an absolute text",
     [](const TempFolder& folder, std::vector<int>& held) {
       symlink(oldFile(folder, held).c_str(), folder.path("link.jpg").c_str());
       return folder.path("link.jpg");
     },
     true},
    {"a path whose links grow the walk twice", twiceGrown, true},
    {"an empty path",
     [](const TempFolder& /*folder*/, std::vector<int>& /*held*/) { return std::string(); }, false},
};

// The descriptors that the process held before a save, and those beyond them that a child started
// at the moment when the save named its new file would have inherited.
std::vector<int> heldBeforeTheSave;
std::vector<std::string> inheritableAtNaming;

void recordInheritable(int /*folder*/, const char* /*name*/) {
  for (const int descriptor : openDescriptors()) {
    if ((fcntl(descriptor, F_GETFD) & FD_CLOEXEC) == 0 &&
        !std::ranges::binary_search(heldBeforeTheSave, descriptor)) {
      inheritableAtNaming.push_back(describeDescriptor(descriptor));
    }
  }
}

// The bytes that this process holds from the heap, with what the allocator keeps at hand for the
// next small allocations.
size_t heapInUse() { return mallinfo2().uordblks; }

// Less than any buffer that a walk grows, more than what the allocator may keep at hand of a save.
constexpr size_t kUnseenBytes = 4096;

// Each way is taken this many times, so that even the few hundred bytes of a stream left behind
// each time come to more than that.
constexpr int kRounds = 16;

// Whatever a save holds while it writes and as it names the new file is closed on exec, so that no
// child that another thread starts meanwhile inherits a way to write the target or its folder, and
// the stream blocks, so that a slow reader of a pipe or a device gets the whole picture. Once the
// save has ended, by any way, it holds nothing: a program that saves all day runs out of neither
// descriptors nor memory.
TEST(ReplacingFile, HoldsOnlyBlockingDescriptorsThatNoChildInheritsAndLeavesNone) {
  for (const Ending& ending : kEndings) {
    SCOPED_TRACE(ending.label);
    const TempFolder folder;
    std::vector<int> held;
    const std::string path = ending.make(folder, held);
    const std::vector<int> before = openDescriptors();
    heldBeforeTheSave = before;
    inheritableAtNaming.clear();
    const size_t heapBefore = heapInUse();
    for (int round = 0; round < kRounds; ++round) {
      ReplacingFile file;
      if (ending.streamFails) nextStreamFails = ENOMEM;
      const bool opened = file.open(path.c_str(), ending.inPlace);
      nextStreamFails = 0;
      EXPECT_EQ(opened, ending.opens);
      if (opened) {
        for (const int descriptor : openDescriptors()) {
          if (std::ranges::binary_search(before, descriptor)) continue;
          EXPECT_NE(fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0) << describeDescriptor(descriptor);
        }
        EXPECT_EQ(fcntl(fileno(file.stream()), F_GETFL) & O_NONBLOCK, 0);
        EXPECT_EQ(std::fwrite(kNew.data(), 1, kNew.size(), file.stream()), kNew.size());
        afterNextExclusiveCreation = recordInheritable;
        EXPECT_EQ(file.keep(ending.whole), ending.whole && ending.takes);
        afterNextExclusiveCreation = nullptr;
      }
    }
    EXPECT_THAT(inheritableAtNaming, testing::IsEmpty());
    EXPECT_LE(heapInUse(), heapBefore + kUnseenBytes);
    const std::vector<int> after = openDescriptors();
    for (const int descriptor : after) {
      if (!std::ranges::binary_search(before, descriptor))
        ADD_FAILURE() << describeDescriptor(descriptor);
    }
    EXPECT_EQ(after, before);
    for (const int descriptor : held) close(descriptor);
  }
}

// The new file is made, renamed and removed in the folder where the save began.
TEST(ReplacingFile, StaysInItsFolderWhereverThatMoves) {
  for (const bool moveFolder : {true, false}) {
    for (const bool whole : {true, false}) {
      SCOPED_TRACE(testing::Message() << (moveFolder ? "folder renamed" : "working folder changed")
                                      << (whole ? ", whole" : ", dropped"));
      const TempFolder top, elsewhere;
      ASSERT_EQ(mkdir(top.path("album").c_str(), 0700), 0);
      writeFile(top.path("album/a.jpg"), kOld);
      const std::filesystem::path usual = std::filesystem::current_path();
      std::filesystem::current_path(top.path());
      ReplacingFile file;
      ASSERT_TRUE(file.open("album/a.jpg"));
      ASSERT_EQ(std::fwrite(kNew.data(), 1, kNew.size(), file.stream()), kNew.size());
      if (moveFolder) {
        ASSERT_EQ(rename(top.path("album").c_str(), top.path("moved").c_str()), 0);
      } else {
        std::filesystem::current_path(elsewhere.path());
      }
      EXPECT_EQ(file.keep(whole), whole);
      std::filesystem::current_path(usual);
      const std::string folder = top.path(moveFolder ? "moved" : "album");
      EXPECT_EQ(readFile(folder + "/a.jpg"), whole ? kNew : kOld);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
      EXPECT_THAT(top.names(), ElementsAre(moveFolder ? "moved" : "album"));
      EXPECT_THAT(elsewhere.names(), testing::IsEmpty());
    }
  }
}

// The `user.*` attributes of a file, by name.
std::map<std::string, std::string> userAttributes(const std::string& path) {
  std::map<std::string, std::string> attributes;
  char names[4096];
  const ssize_t length = listxattr(path.c_str(), names, sizeof names);
  for (const char* name = names; length > 0 && name < names + length;
       name += std::strlen(name) + 1) {
    if (!std::string_view(name).starts_with("user.")) continue;
    char value[1024];
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    attributes[name] = std::string(value, static_cast<size_t>(std::max<ssize_t>(size, 0)));
  }
  return attributes;
}

// What takes the place of the target between the look at it and the open that probes it: the
// kind of entry at the path then, the name whose file ends with the new picture, with its mode,
// owner and group, and tags, or none where the save fails, and then its errno, and the folder's
// names.
struct Swap {
  const char* label;
  WritingOpenHook swap;
  mode_t kind;
  const char* saved;
  std::vector<std::string> names;
  mode_t mode = 0644;
  uid_t user = 0;
  gid_t group = 0;
  int error = 0;
  const char* oldTags = nullptr;    // those of the target at first, if any
  const char* savedTags = nullptr;  // those of the saved file in the end, if any
};

constexpr const char* kTags = "user.xdg.tags";

// Another save of the same name puts its file there, of the target's mode or of another, of
// another user or group than the target's, and with tags or none.
template <mode_t kMode, uid_t kUser = 0, gid_t kGroup = 0, bool kTagged = false>
void replaceByAnotherSave(int folder, const char* name) {
  fchmodat(folder, "rival.jpg", kMode, 0);
  fchownat(folder, "rival.jpg", kUser, kGroup, 0);
  if (kTagged) {
    const int rival = openat(folder, "rival.jpg", O_RDONLY | O_CLOEXEC);
    fsetxattr(rival, kTags, "rival", 5, 0);
    close(rival);
  }
  renameat(folder, "rival.jpg", folder, name);
}

template <const char* kText>
void replaceByALink(int folder, const char* name) {
  unlinkat(folder, name, 0);
  symlinkat(kText, folder, name);
}

constexpr char kToOther[] = "other.jpg", kToOtherFolder[] = "sub/other.jpg",
               kToNowhere[] = "missing/other.jpg";
constexpr uid_t kUser = 1001;
constexpr gid_t kGroup = 1002;

// Other saves that take the name again each time that the save probes it.
void keepReplacing(int folder, const char* name) {
  const int file = openat(folder, "rival.jpg", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (file >= 0) close(file);
  renameat(folder, "rival.jpg", folder, name);
  beforeNextWritingOpen = keepReplacing;
}

const Swap kSwaps[] = {
    {"a pipe that a reader holds",
     [](int folder, const char* name) { renameat(folder, "pipe", folder, name); },
     S_IFIFO,
     "a.jpg",
     {"a.jpg", "other.jpg", "rival.jpg", "sub"}},
    {"a link to another file",
     replaceByALink<kToOther>,
     S_IFLNK,
     "other.jpg",
     {"a.jpg", "other.jpg", "rival.jpg", "sub"}},
    {"a link into another folder",
     replaceByALink<kToOtherFolder>,
     S_IFLNK,
     "sub/other.jpg",
     {"a.jpg", "other.jpg", "rival.jpg", "sub"}},
    {"a link into no folder",
     replaceByALink<kToNowhere>,
     S_IFLNK,
     nullptr,
     {"a.jpg", "other.jpg", "rival.jpg", "sub"},
     0,
     0,
     0,
     ENOENT},
    {"another file",
     [](int folder, const char* name) {
       unlinkat(folder, name, 0);
       linkat(folder, "other.jpg", folder, name, 0);
     },
     S_IFREG,
     "other.jpg",
     {"a.jpg", "other.jpg", "rival.jpg", "sub"}},
    {"another save's file",
     replaceByAnotherSave<0644>,
     S_IFREG,
     "a.jpg",
     {"a.jpg", "other.jpg", "sub"}},
    {"another save's file of another mode",
     replaceByAnotherSave<0604>,
     S_IFREG,
     "a.jpg",
     {"a.jpg", "other.jpg", "sub"},
     0604},
    {"another save's file of another user",
     replaceByAnotherSave<0644, kUser>,
     S_IFREG,
     "a.jpg",
     {"a.jpg", "other.jpg", "sub"},
     0644,
     kUser},
    {"another save's file of another group",
     replaceByAnotherSave<0644, 0, kGroup>,
     S_IFREG,
     "a.jpg",
     {"a.jpg", "other.jpg", "sub"},
     0644,
     0,
     kGroup},
    {"another save's file with tags",
     replaceByAnotherSave<0644, 0, 0, true>,
     S_IFREG,
     "a.jpg",
     {"a.jpg", "other.jpg", "sub"},
     0644,
     0,
     0,
     0,
     nullptr,
     "rival"},
    {"another save's file without the tags of the old",
     replaceByAnotherSave<0644>,
     S_IFREG,
     "a.jpg",
     {"a.jpg", "other.jpg", "sub"},
     0644,
     0,
     0,
     0,
     "old"},
    {"other saves' files, again and again",
     keepReplacing,
     S_IFREG,
     nullptr,
     {"a.jpg", "other.jpg", "sub"},
     0,
     0,
     0,
     EAGAIN},
};

// The probe opens the entry that was looked at, or nothing: it neither waits on a pipe nor follows
// a link put in the file's place, nor keeps another file that it opened there. Whatever has taken
// the name, or where nothing has, the save walks the path again, with every rule of a first walk,
// and saves what that walk finds as fopen would, a file replaced where it is, through a link or in
// place, and with the mode, owner and group of that file; where the walk fails, the save fails
// with its errno and leaves what is there. A save that meets another file each time gives way
// after a few looks. No look leaves a descriptor behind.
TEST(ReplacingFileDeathTest, ProbesOnlyTheEntryThatItLookedAt) {
  ASSERT_EQ(getuid(), 0U) << "giving files to others needs root";
  for (const Swap& swap : kSwaps) {
    SCOPED_TRACE(swap.label);
    const TempFolder folder;
    const std::string path = folder.path("a.jpg");
    writeFile(path, kOld);
    chmod(path.c_str(), 0644);
    mkdir(folder.path("sub").c_str(), 0700);
    for (const char* other : {"other.jpg", "sub/other.jpg"}) {
      writeFile(folder.path(other), kOld);
      chmod(folder.path(other).c_str(), 0644);
    }
    writeFile(folder.path("rival.jpg"), kLongOld);
    ASSERT_EQ(mkfifo(folder.path("pipe").c_str(), 0644), 0);
    const int reader = ::open(folder.path("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (swap.oldTags != nullptr) {
      ASSERT_EQ(setxattr(path.c_str(), kTags, swap.oldTags, std::strlen(swap.oldTags), 0), 0);
    }
    const auto saveAfterTheSwap = [&] {
      alarm(10);  // a save that waits on a pipe or looks for ever is ended, and fails the test
      beforeNextWritingOpen = swap.swap;
      const std::vector<int> descriptors = openDescriptors();
      errno = 0;
      const bool saved = save(path, true);
      beforeNextWritingOpen = nullptr;
      if (saved != (swap.saved != nullptr)) return 1;
      if (!saved && errno != swap.error) return 5;
      return openDescriptors() == descriptors ? 0 : 4;
    };
    EXPECT_EXIT(std::_Exit(saveAfterTheSwap()), testing::ExitedWithCode(0), "");
    EXPECT_EQ(statusOf(path).st_mode & S_IFMT, swap.kind);
    if (swap.saved != nullptr && S_ISFIFO(swap.kind)) {
      EXPECT_EQ(readAll(reader, kNew.size()), kNew);
    } else if (swap.saved != nullptr) {
      const std::string saved = folder.path(swap.saved);
      EXPECT_EQ(readFile(saved), kNew);
      const struct stat status = statusOf(saved);
      EXPECT_EQ(status.st_mode & 07777, swap.mode);
      EXPECT_EQ(status.st_uid, swap.user);
      EXPECT_EQ(status.st_gid, swap.group);
      using Tags = std::map<std::string, std::string>;
      const Tags tags = swap.savedTags ? Tags{{kTags, swap.savedTags}} : Tags{};
      EXPECT_EQ(userAttributes(saved), tags);
    }
    for (const char* other : {"other.jpg", "sub/other.jpg"}) {
      if (swap.saved == nullptr || std::string_view(other) != swap.saved) {
        EXPECT_EQ(readFile(folder.path(other)), kOld) << other;
      }
    }
    if (reader >= 0) close(reader);
    unlink(folder.path("pipe").c_str());
    EXPECT_EQ(folder.names(), swap.names);
  }
}

// The descriptor that a save through its link in /proc is to write, and what the hook puts on
// that number just before the save opens it.
std::atomic<int> heldDescriptor{-1};
std::atomic<int> swappedDescriptor{-1};

void swapTheDescriptor(int /*folder*/, const char* /*name*/) {
  dup2(swappedDescriptor, heldDescriptor);
}

// Puts a file system of the child's own over `folder`, and another within it, and a file in each
// with one inode number: `held` comes to hold the first, and the second is given, or -1 where
// they cannot be made.
int sameInodeElsewhere(const TempFolder& folder, int held) {
  const std::string inner = folder.path("inner"), first = folder.path("held.jpg");
  if (!mountsOfItsOwn() || mount("none", folder.path().c_str(), "tmpfs", 0, "size=1m") != 0 ||
      mkdir(inner.c_str(), 0700) != 0 || mount("none", inner.c_str(), "tmpfs", 0, "size=1m") != 0) {
    return -1;
  }
  writeFile(first, kLongOld);
  const int file = ::open(first.c_str(), O_RDWR | O_CLOEXEC);
  if (file < 0 || dup2(file, held) < 0) return -1;
  close(file);
  for (int made = 0; made < 64; ++made) {
    const std::string second = inner + "/" + std::to_string(made) + ".jpg";
    writeFile(second, kLongOld);
    if (statusOf(second).st_ino == statusOf(first).st_ino) {
      return ::open(second.c_str(), O_RDWR | O_CLOEXEC);
    }
  }
  return -1;
}

// What the descriptor has come to hold by the open: another file, a pipe that nobody reads, or a
// file of another file system that has the held file's inode number. `make` readies it in the
// saving child, and gives it, or -1 where it cannot be made.
struct DescriptorSwap {
  const char* label;
  int (*make)(const TempFolder& folder, int held);
};

const DescriptorSwap kDescriptorSwaps[] = {
    {"another file",
     [](const TempFolder& folder, int /*held*/) {
       return ::open(folder.path("other.jpg").c_str(), O_RDWR | O_CLOEXEC);
     }},
    {"a pipe that nobody reads",
     [](const TempFolder& folder, int /*held*/) {
       // A named pipe held only by its path, which gives it no reader.
       const std::string lonely = folder.path("lonely");
       return mkfifo(lonely.c_str(), 0600) == 0 ? ::open(lonely.c_str(), O_PATH | O_CLOEXEC) : -1;
     }},
    {"a file of another file system with the same inode number", sameInodeElsewhere},
};

// All that the file that `descriptor` holds has, or nothing where it cannot be read.
Bytes heldBytes(int descriptor) { return Held(dup(descriptor)).bytes(); }

// Through a link of /proc, too, the save writes only what it looked at: where the descriptor has
// come to hold something else by the open, the save fails at once and writes neither.
TEST(ReplacingFileDeathTest, WritesThroughALinkOfProcOnlyWhatItLookedAt) {
  for (const DescriptorSwap& swap : kDescriptorSwaps) {
    SCOPED_TRACE(swap.label);
    const TempFolder folder;
    const Held held = heldFile(folder.path("held.jpg"));
    writeFile(folder.path("other.jpg"), kLongOld);
    const int result = exitCodeOf([&] {
      alarm(10);  // a save that waits for a reader is ended, and fails the test
      swappedDescriptor = swap.make(folder, held.descriptor);
      if (swappedDescriptor < 0) return 2;
      const Bytes swapped = heldBytes(swappedDescriptor);
      heldDescriptor = held.descriptor;
      beforeNextWritingOpen = swapTheDescriptor;
      const bool saved = save("/proc/self/fd/" + std::to_string(held.descriptor), true);
      if (beforeNextWritingOpen.load() != nullptr) return 3;
      if (saved) return 1;
      // Seen as the child sees them, on its own file systems too.
      return readFile(folder.path("held.jpg")) == kLongOld &&
                     heldBytes(swappedDescriptor) == swapped
                 ? 0
                 : 4;
    });
    if (result == 2) {
      std::cout << "Skipped " << swap.label << ": this process cannot make one\n";
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(folder.path("held.jpg")), kLongOld);
    EXPECT_EQ(readFile(folder.path("other.jpg")), kLongOld);
    unlink(folder.path("lonely").c_str());
    EXPECT_THAT(folder.names(), ElementsAre("held.jpg", "other.jpg"));
  }
}

constexpr uid_t kNobody = 65534;
// A group that neither nobody nor root is in, whose number is no user's: a file given to nobody
// and this group shows an owner and a group that were swapped.
constexpr gid_t kOtherGroup = 1003;

// Permissions bind only those who are not root, so a child process becomes nobody for them. Gives
// its exit code: 0 when `check` holds.
int asNobody(const TempFolder& folder, bool (*check)(const TempFolder&)) {
  if (getuid() == 0 && (chown(folder.path().c_str(), kNobody, kNobody) != 0 ||
                        setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
    return 2;
  }
  return check(folder) ? 0 : 1;
}

bool folderThatCannotBeWritten(const TempFolder& folder) {
  const std::string path = folder.path("a.jpg");
  writeFile(path, kOld);
  const ino_t before = statusOf(path).st_ino;
  chmod(folder.path().c_str(), 0500);
  return save(path, true) && readFile(path) == kNew && statusOf(path).st_ino == before &&
         !save(path, true, ReplacingFile::InPlace::Refused);
}

bool fileThatCannotBeWritten(const TempFolder& folder) {
  const std::string path = folder.path("a.jpg");
  writeFile(path, kOld);
  chmod(path.c_str(), 0400);
  return !save(path, true) && readFile(path) == kOld && folder.names().size() == 1;
}

// A process that may not search its working folder still saves by an absolute path, which never
// passes through that folder.
bool workingFolderThatCannotBeSearched(const TempFolder& folder) {
  const std::string closed = folder.path("closed"), path = folder.path("a.jpg");
  writeFile(path, kOld);
  if (mkdir(closed.c_str(), 0700) != 0 || chdir(closed.c_str()) != 0 || chmod(".", 0) != 0) {
    return false;
  }
  const bool saved = save(path, true) && readFile(path) == kNew;
  chmod(closed.c_str(), 0700);
  return saved && folder.names() == std::vector<std::string>{"a.jpg", "closed"};
}

// The file of another, which anyone may write: it is written in place, or not at all.
bool fileOfAnother(const TempFolder& folder) {
  const std::string path = folder.path("theirs.jpg");
  const ino_t before = statusOf(path).st_ino;
  return !save(path, true, ReplacingFile::InPlace::Refused) && readFile(path) == kOld &&
         folder.names().size() == 1 && save(path, true) && readFile(path) == kNew &&
         statusOf(path).st_ino == before && statusOf(path).st_uid == 0 &&
         folder.names().size() == 1;
}

// Writing to a file takes its set-ID bits away, unless root writes.
bool setIdBitsStay(const TempFolder& folder) {
  const std::string path = folder.path("tool");
  writeFile(path, kOld);
  return chmod(path.c_str(), 06755) == 0 && save(path, true) && readFile(path) == kNew &&
         (statusOf(path).st_mode & 07777) == 06755 && folder.names().size() == 1;
}

// They come back on the new file itself, and never by its name: where the name leads elsewhere
// once the file has taken it, here through a link put there to another program of the same owner,
// that program keeps its mode.
bool setIdBitsStayWithTheFile(const TempFolder& folder) {
  const std::string path = folder.path("tool"), other = folder.path("other");
  writeFile(path, kOld);
  writeFile(other, kOld);
  if (chmod(path.c_str(), 06755) != 0 || chmod(other.c_str(), 0755) != 0) return false;
  afterNextRename = [](int holder, const char* name) {
    renameat(holder, name, holder, "saved");
    symlinkat("other", holder, name);
  };
  return save(path, true) && afterNextRename.load() == nullptr &&
         (statusOf(other).st_mode & 07777) == 0755 && readFile(folder.path("saved")) == kNew &&
         (statusOf(folder.path("saved")).st_mode & 07777) == 06755;
}

TEST(ReplacingFileDeathTest, FollowsThePermissionsThatWritingInPlaceWould) {
  for (const auto check :
       {folderThatCannotBeWritten, fileThatCannotBeWritten, workingFolderThatCannotBeSearched}) {
    const TempFolder folder;
    EXPECT_EXIT(std::_Exit(asNobody(folder, check)), testing::ExitedWithCode(0), "");
  }
}

TEST(ReplacingFileDeathTest, KeepsTheOwnerOrWritesInPlace) {
  if (getuid() != 0) GTEST_SKIP() << "only root can make a file of another";
  const TempFolder folder;
  const std::string path = folder.path("a.jpg");
  writeFile(path, kOld);
  ASSERT_EQ(chown(path.c_str(), kNobody, kOtherGroup), 0);
  const ino_t before = statusOf(path).st_ino;
  ASSERT_TRUE(save(path, true));
  EXPECT_NE(statusOf(path).st_ino, before);
  EXPECT_EQ(statusOf(path).st_uid, kNobody);
  EXPECT_EQ(statusOf(path).st_gid, kOtherGroup);

  unlink(path.c_str());
  writeFile(folder.path("theirs.jpg"), kOld);
  chmod(folder.path("theirs.jpg").c_str(), 0666);
  EXPECT_EXIT(std::_Exit(asNobody(folder, fileOfAnother)), testing::ExitedWithCode(0), "");
}

TEST(ReplacingFileDeathTest, KeepsTheSetIdBits) {
  for (const auto check : {setIdBitsStay, setIdBitsStayWithTheFile}) {
    const TempFolder folder;
    EXPECT_EXIT(std::_Exit(asNobody(folder, check)), testing::ExitedWithCode(0), "");
  }
}

// Keeps of root's rights only those in `kept`, on this thread, which must be the process's only
// one: a service or a container may run as root with a few of them. False where it cannot.
bool keepOnlyTheRights(std::initializer_list<int> kept) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct rights[_LINUX_CAPABILITY_U32S_3] = {};
  for (const int right : kept) {
    rights[right / 32].effective |= 1U << (right % 32);
    rights[right / 32].permitted |= 1U << (right % 32);
  }
  return syscall(SYS_capset, &header, rights) == 0;
}

// The owner and group of what a rename has just put at a name, as another could see them then.
std::pair<uid_t, gid_t> ownerAtTheName;

void recordTheOwnerAtTheName(int folder, const char* name) {
  struct stat status {};
  fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW);
  ownerAtTheName = {status.st_uid, status.st_gid};
}

// A root without the right to change the mode of a file it does not own, with the right to give
// files away, replaces another's file with one of the same owner, group and mode, or writes it in
// place, but never leaves it another mode: as soon as the new file is given away, its mode can no
// longer be changed, and the kernel's guard of hard links, where it is on, refuses to link it
// through /proc unless this process may read and write it. Where the guard is off, the modes show
// the faults all the same but for the file that may be written and not read, which only the guard
// refuses. A file that fopen could not open to write is not saved over at all. The new file takes
// the target's name only once it has the old owner and group, so that no file of this process's
// ever stands there.
TEST(ReplacingFileDeathTest, KeepsTheOwnerAndModeForARootThatMayNotChangeModes) {
  if (getuid() != 0) GTEST_SKIP() << "only root can make a file of another";
  struct RightsCase {
    const char* label;
    std::initializer_list<int> rights;
    mode_t mode;
    bool saved;
    bool inPlace;
    mode_t modeInPlace = 0;  // what writing in place leaves, where that differs from `mode`
    bool tagged = false;     // whether the file has tags in a `user.*` attribute
  };
  const RightsCase cases[] = {
      {"to give files away, 0666", {CAP_CHOWN}, 0666, true, false},
      {"to give files away, 0640, which fopen cannot write", {CAP_CHOWN}, 0640, false, false},
      // Such a file may be written but not read, and so not linked once it is another's.
      {"to give files away, 0622", {CAP_CHOWN}, 0622, true, false},
      // Its tags cannot be read to be given to a new file, so it is written in place, as fopen
      // writes it, which keeps them.
      {"to give files away, 0622 with tags", {CAP_CHOWN}, 0622, true, true, 0, true},
      {"to give files away and pass permissions, 0666",
       {CAP_CHOWN, CAP_DAC_OVERRIDE},
       0666,
       true,
       false},
      {"to give files away and pass permissions, 0640",
       {CAP_CHOWN, CAP_DAC_OVERRIDE},
       0640,
       true,
       false},
      // The set-user-ID bit would be lost when the new file is given away, so the old one is
      // written, and the right to keep set-ID bits through a write keeps it.
      {"to give files away, pass permissions and keep set-ID bits, 04755",
       {CAP_CHOWN, CAP_DAC_OVERRIDE, CAP_FSETID},
       04755,
       true,
       true},
      // A root that may change modes but not keep set-ID bits may not give the set-group-ID bit
      // of a group that it is not in, so it writes in place, as fopen does, which takes that bit
      // away as any write does.
      {"to give files away, pass permissions and change modes, 02755",
       {CAP_CHOWN, CAP_DAC_OVERRIDE, CAP_FOWNER},
       02755,
       true,
       true,
       0755},
  };
  for (const FileSystemKind& kind : kSavingFileSystems) {
    const std::string parent = folderOn(kind);
    if (parent.empty()) continue;
    for (const RightsCase& rights : cases) {
      SCOPED_TRACE(testing::Message() << kind.name << ", rights " << rights.label);
      const TempFolder folder(parent);
      const std::string path = folder.path("a.jpg");
      writeFile(path, kOld);
      ASSERT_EQ(chown(path.c_str(), kNobody, kOtherGroup), 0);
      ASSERT_EQ(chmod(path.c_str(), rights.mode), 0);
      using Tags = std::map<std::string, std::string>;
      const Tags tags = rights.tagged ? Tags{{kTags, "sea"}} : Tags{};
      for (const auto& [name, value] : tags) {
        ASSERT_EQ(setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0);
      }
      const ino_t before = statusOf(path).st_ino;
      const int result = exitCodeOf([&] {
        if (!keepOnlyTheRights(rights.rights)) return 2;
        const int writable = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (writable >= 0) close(writable);
        if ((writable >= 0) != rights.saved) return 3;  // the case is not what fopen says
        ownerAtTheName = {};
        afterNextRename = recordTheOwnerAtTheName;
        if (!save(path, true)) return 1;
        const bool renamed = afterNextRename.exchange(nullptr) == nullptr;
        return !renamed || ownerAtTheName == std::pair{kNobody, kOtherGroup} ? 0 : 4;
      });
      ASSERT_NE(result, 2) << "this process cannot give up its rights";
      ASSERT_NE(result, 3);
      EXPECT_NE(result, 4) << "the new file took the name before its owner";
      EXPECT_EQ(result, rights.saved ? 0 : 1);
      EXPECT_EQ(readFile(path), rights.saved ? kNew : kOld);
      const struct stat after = statusOf(path);
      EXPECT_EQ(after.st_ino == before, rights.inPlace || !rights.saved);
      EXPECT_EQ(after.st_uid, kNobody);
      EXPECT_EQ(after.st_gid, kOtherGroup);
      EXPECT_EQ(after.st_mode & 07777, rights.saved && rights.inPlace && rights.modeInPlace != 0
                                           ? rights.modeInPlace
                                           : rights.mode);
      EXPECT_EQ(userAttributes(path), tags);
      EXPECT_THAT(folder.names(), ElementsAre("a.jpg"));
    }
  }
}

// Saves run in a child that has become the caller: root, or a user who is not root.
constexpr uid_t kFolderOwner = 1001, kAnother = 1002;

// Rights that a save had when it began may be gone by the time that the new file is whole, as a
// service drops them meanwhile: the right to give the new file away once it is linked, or to give
// back the set-ID bits that writing took. The save then fails, and leaves the old file as it was,
// with its owner, group and mode, and nothing beside it: it names neither a file of this process's
// nor one without those bits.
TEST(ReplacingFileDeathTest, FailsWhereItMayNoLongerGiveWhatItTookOver) {
  if (getuid() != 0) GTEST_SKIP() << "only root can make a file of another";
  struct LostCase {
    const char* label;
    mode_t mode;
    std::initializer_list<int> rights;  // when the save begins
    std::initializer_list<int> left;    // once the new contents are written
  };
  const LostCase cases[] = {
      {"the right to give files away", 0666, {CAP_CHOWN}, {}},
      {"the right to keep set-ID bits",
       02755,
       {CAP_CHOWN, CAP_DAC_OVERRIDE, CAP_FOWNER, CAP_FSETID},
       {CAP_CHOWN, CAP_DAC_OVERRIDE, CAP_FOWNER}},
  };
  for (const LostCase& lost : cases) {
    SCOPED_TRACE(lost.label);
    const TempFolder folder;
    const std::string path = folder.path("a.jpg");
    writeFile(path, kOld);
    ASSERT_EQ(chown(path.c_str(), kNobody, kOtherGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), lost.mode), 0);
    const ino_t before = statusOf(path).st_ino;
    const int result = exitCodeOf([&] {
      if (!keepOnlyTheRights(lost.rights)) return 2;
      ReplacingFile file;
      if (!file.open(path.c_str())) return 3;
      std::fwrite(kNew.data(), 1, kNew.size(), file.stream());
      if (!keepOnlyTheRights(lost.left)) return 2;
      return file.keep(true) ? 1 : 0;
    });
    ASSERT_NE(result, 2) << "this process cannot give up its rights";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(path), kOld);
    const struct stat after = statusOf(path);
    EXPECT_EQ(after.st_ino, before);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kOtherGroup);
    EXPECT_EQ(after.st_mode & 07777, lost.mode);
    EXPECT_THAT(folder.names(), ElementsAre("a.jpg"));
  }
}

// In a sticky folder, only the owner of the folder or of the file, or a process that may act for
// other owners, may rename over a file or remove one. A root that may give files away and pass
// permissions, but not act for other owners, saves over another's file in that user's sticky
// folder as fopen does, in place, every time, with /proc and without, and leaves nothing else
// there: it makes no new file that could not take the name, nor be removed once given away. Where
// it may rename over the file, it replaces it.
TEST(ReplacingFileDeathTest, WritesInPlaceWhereNoNewFileMayBeRenamedOverTheFileOfAnother) {
  if (getuid() != 0) GTEST_SKIP() << "only root can make a folder and a file of another";
  constexpr int kSaves = 5;
  const std::initializer_list<int> mayGiveAndPass = {CAP_CHOWN, CAP_DAC_OVERRIDE};
  struct StickyCase {
    const char* label;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t fileOwner;
    std::initializer_list<int> rights;
    bool inPlace;
  };
  const StickyCase cases[] = {
      {"another's file in their folder of 1775", 01775, kFolderOwner, kFolderOwner, mayGiveAndPass,
       true},
      {"another's file in their folder of 1777", 01777, kFolderOwner, kFolderOwner, mayGiveAndPass,
       true},
      {"root's own file in another's folder of 1775", 01775, kFolderOwner, 0, mayGiveAndPass,
       false},
      {"another's file in root's folder of 1775", 01775, 0, kFolderOwner, mayGiveAndPass, false},
      {"another's file in their folder of 0775", 0775, kFolderOwner, kFolderOwner, mayGiveAndPass,
       false},
      {"another's file in their folder of 1775, for a root that may act for other owners",
       01775,
       kFolderOwner,
       kFolderOwner,
       {CAP_CHOWN, CAP_DAC_OVERRIDE, CAP_FOWNER},
       false},
  };
  for (const StickyCase& sticky : cases) {
    for (const bool withProc : {true, false}) {
      SCOPED_TRACE(testing::Message() << sticky.label << (withProc ? "" : ", without /proc"));
      const TempFolder top;
      chmod(top.path().c_str(), 0755);
      const std::string folder = top.path("shared"), path = folder + "/a.jpg";
      ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
      writeFile(path, kOld);
      ASSERT_EQ(chown(folder.c_str(), sticky.folderOwner, kOtherGroup), 0);
      ASSERT_EQ(chmod(folder.c_str(), sticky.folderMode), 0);
      ASSERT_EQ(chown(path.c_str(), sticky.fileOwner, kOtherGroup), 0);
      ASSERT_EQ(chmod(path.c_str(), 0664), 0);
      // Held, so that no new file takes its inode number once it is replaced.
      const Held old(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      const int result = exitCodeOf([&] {
        if (!withProc && (!mountsOfItsOwn() || mount("none", "/proc", "tmpfs", 0, nullptr) != 0)) {
          return 2;
        }
        if (!keepOnlyTheRights(sticky.rights)) return 3;
        for (int round = 0; round < kSaves; ++round) {
          if (!save(path, true) || readFile(path) != kNew || namesIn(folder).size() != 1) {
            return 10 + round;
          }
        }
        return 0;
      });
      if (result == 2) GTEST_SKIP() << "this process cannot hide /proc";
      ASSERT_NE(result, 3) << "this process cannot give up its rights";
      EXPECT_EQ(result, 0);
      EXPECT_EQ(readFile(path), kNew);
      const struct stat after = statusOf(path);
      struct stat held {};
      fstat(old.descriptor, &held);
      EXPECT_EQ(after.st_ino == held.st_ino, sticky.inPlace);
      EXPECT_EQ(after.st_uid, sticky.fileOwner);
      EXPECT_EQ(after.st_gid, kOtherGroup);
      EXPECT_EQ(after.st_mode & 07777, 0664);
      EXPECT_THAT(namesIn(folder), ElementsAre("a.jpg"));
    }
  }
}

class ReplacingFileCallerDeathTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam() && getuid() != 0) GTEST_SKIP() << "the suite does not run as root";
    caller = GetParam() ? 0 : getuid() == 0 ? kNobody : getuid();
  }

  uid_t caller = 0;

  // Becomes `caller` in a child, and gives `run`'s result, or 2 where the child cannot.
  static int as(uid_t caller, const std::function<int()>& run) {
    if (caller != getuid() && (setgid(caller) != 0 || setuid(caller) != 0)) return 2;
    return run();
  }
};

INSTANTIATE_TEST_SUITE_P(AsRootAndAsAnother, ReplacingFileCallerDeathTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "root" : "another"; });

enum class Moment : uint8_t { BeforeTheOpen, AfterTheOpen };

// What another user who may write the folder puts where the target was: a link to the caller's
// private picture, one to a pipe that nobody reads, or a second name of that picture.
enum class Swapped : uint8_t { LinkToPicture, LinkToLonelyPipe, NameOfPicture };

// A target that a save can only write in place, made as "a.jpg" in a folder of the caller's.
struct InPlaceExit {
  const char* label;
  bool (*make)(const std::string& place, uid_t caller);  // false where it cannot be made
  Moment moment;          // when the swap is made: an open that met it would write the picture
  Swapped swapped;        // what is swapped in
  bool rootReaches;       // whether a save by root ends here too
  const char* otherName;  // another name of the target, which shows what was written into it
};

bool ownedBy(const std::string& path, uid_t owner) {
  return lchown(path.c_str(), owner, owner) == 0;
}

bool pipeOf(const std::string& place, uid_t caller) {
  return mkfifo((place + "/a.jpg").c_str(), 0600) == 0 && ownedBy(place + "/a.jpg", caller);
}

bool fileWithTwoNames(const std::string& place, uid_t caller) {
  writeFile(place + "/a.jpg", kLongOld);
  return link((place + "/a.jpg").c_str(), (place + "/two.jpg").c_str()) == 0 &&
         ownedBy(place + "/a.jpg", caller);
}

const InPlaceExit kInPlaceExits[] = {
    {"a pipe that nobody reads", pipeOf, Moment::BeforeTheOpen, Swapped::LinkToPicture, true,
     nullptr},
    {"a pipe, for a link to another that nobody reads", pipeOf, Moment::BeforeTheOpen,
     Swapped::LinkToLonelyPipe, true, nullptr},
    {"a socket",
     [](const std::string& place, uid_t caller) {
       const std::string path = place + "/a.jpg";
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       if (path.size() >= sizeof address.sun_path) return false;
       std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
       const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
       const bool bound =
           socket >= 0 && bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
       if (socket >= 0) close(socket);
       return bound && ownedBy(path, caller);
     },
     Moment::BeforeTheOpen, Swapped::LinkToPicture, true, nullptr},
    {"a device",
     [](const std::string& place, uid_t caller) {
       const std::string path = place + "/a.jpg";
       return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 && ownedBy(path, caller);
     },
     Moment::BeforeTheOpen, Swapped::LinkToPicture, true, nullptr},
    {"a file with two names", fileWithTwoNames, Moment::AfterTheOpen, Swapped::LinkToPicture, true,
     "two.jpg"},
    {"a file with two names, for a name of the picture", fileWithTwoNames, Moment::BeforeTheOpen,
     Swapped::NameOfPicture, true, "two.jpg"},
    {"another's file that anyone may write",
     [](const std::string& place, uid_t /*caller*/) {
       writeFile(place + "/a.jpg", kOld);
       return chmod((place + "/a.jpg").c_str(), 0666) == 0 && ownedBy(place + "/a.jpg", kAnother);
     },
     Moment::AfterTheOpen, Swapped::LinkToPicture, false, nullptr},
    {"a file in a folder that refuses new files",
     [](const std::string& place, uid_t caller) {
       writeFile(place + "/a.jpg", kOld);
       return ownedBy(place + "/a.jpg", caller) && chmod(place.c_str(), 0500) == 0;
     },
     Moment::AfterTheOpen, Swapped::LinkToPicture, false, nullptr},
};

// The hook makes the swap in the saving process; this says which one.
std::atomic<Swapped> nextSwap{Swapped::LinkToPicture};

// Puts what `nextSwap` says where the target was, as another user who may write the folder could.
void swapTheTarget(int folder, const char* name) {
  struct stat holder {};
  fstatat(folder, "", &holder, AT_EMPTY_PATH);
  fchmodat(folder, ".", 0700, 0);  // a folder that refuses new files, too
  unlinkat(folder, name, 0);
  switch (nextSwap.load()) {
    case Swapped::LinkToPicture:
      symlinkat("../mine/private.jpg", folder, name);
      break;
    case Swapped::LinkToLonelyPipe:
      symlinkat("../mine/lonely", folder, name);
      break;
    case Swapped::NameOfPicture:
      linkat(folder, "../mine/private.jpg", folder, name, 0);
      break;
  }
  fchmodat(folder, ".", holder.st_mode & 07777, 0);
}

// Where a save must write in place, it writes the entry that it looked at. What is put in its
// place just before the open is not written, and the save fails at once, waiting for no reader;
// what is put there just after it is left alone, and the save goes on into the entry that it
// opened, which it empties first.
TEST_P(ReplacingFileCallerDeathTest, WritesInPlaceOnlyTheEntryThatItLookedAt) {
  for (const InPlaceExit& exit : kInPlaceExits) {
    if (caller == 0 && !exit.rootReaches) continue;
    SCOPED_TRACE(exit.label);
    const TempFolder top;
    chmod(top.path().c_str(), 0755);
    const std::string place = top.path("place"), mine = top.path("mine");
    const std::string privatePicture = mine + "/private.jpg";
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(place.c_str(), 0755), 0);
    writeFile(privatePicture, kOld);
    ASSERT_EQ(mkfifo((mine + "/lonely").c_str(), 0600), 0);
    ASSERT_TRUE(ownedBy(mine, caller) && ownedBy(privatePicture, caller) &&
                ownedBy(mine + "/lonely", caller) && ownedBy(place, caller));
    if (!exit.make(place, caller)) {
      std::cout << "Skipped " << exit.label << ": this " << (getuid() == 0 ? "system" : "user")
                << " cannot make one\n";
      continue;
    }
    const bool after = exit.moment == Moment::AfterTheOpen;
    const auto saveAfterTheSwap = [&] {
      alarm(10);  // a save that waits for a reader is ended, and fails the test
      std::atomic<WritingOpenHook>& hook = after ? afterNextWritingOpen : beforeNextWritingOpen;
      nextSwap = exit.swapped;
      hook = swapTheTarget;
      const int saved = save(place + "/a.jpg", true) ? 1 : 0;
      return hook.load() == nullptr ? saved : 3;
    };
    EXPECT_EXIT(std::_Exit(as(caller, saveAfterTheSwap)), testing::ExitedWithCode(after ? 1 : 0),
                "");
    chmod(place.c_str(), 0755);
    EXPECT_EQ(readFile(privatePicture), kOld);
    if (exit.swapped == Swapped::NameOfPicture) {
      EXPECT_EQ(statusOf(place + "/a.jpg").st_ino, statusOf(privatePicture).st_ino);
    } else {
      std::error_code noLink;
      EXPECT_EQ(std::filesystem::read_symlink(place + "/a.jpg", noLink),
                exit.swapped == Swapped::LinkToPicture ? "../mine/private.jpg" : "../mine/lonely");
    }
    std::vector<std::string> names = {"a.jpg"};
    if (exit.otherName != nullptr) {
      names.emplace_back(exit.otherName);
      EXPECT_EQ(readFile(place + "/" + exit.otherName), after ? kNew : kLongOld);
    }
    EXPECT_EQ(namesIn(place), names);
  }
}

// In a sticky folder that anyone may write, a pipe or a device is written only for its owner or
// the folder's, as the kernel's guard of pipes there has it. Another's is refused at once: its
// reader gets nothing, and a save waits for no reader where it has none.
TEST_P(ReplacingFileCallerDeathTest, WritesOnlyItsOwnPipesAndDevicesInASharedFolder) {
  if (getuid() != 0) GTEST_SKIP() << "only root can plant the pipes and devices of other users";
  struct EntryCase {
    const char* name;
    uid_t owner;
    mode_t kind;
    bool read;  // whether a pipe has a reader
    bool written;
  };
  const EntryCase cases[] = {
      {"another's pipe", kAnother, S_IFIFO, true, false},
      {"another's pipe that nobody reads", kAnother, S_IFIFO, false, false},
      {"the caller's pipe", caller, S_IFIFO, true, true},
      {"the folder owner's pipe", kFolderOwner, S_IFIFO, true, true},
      {"another's device", kAnother, S_IFCHR, false, false},
      {"the caller's device", caller, S_IFCHR, false, true},
  };
  const TempFolder top;
  chmod(top.path().c_str(), 0755);
  const std::string shared = top.path("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_TRUE(ownedBy(shared, kFolderOwner));
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  for (const EntryCase& entry : cases) {
    SCOPED_TRACE(entry.name);
    const std::string path = shared + "/" + entry.name;
    // The device is the one that takes all that is written and keeps none.
    ASSERT_EQ(mknod(path.c_str(), entry.kind | 0600, makedev(1, 3)), 0);
    ASSERT_TRUE(ownedBy(path, entry.owner));
    ASSERT_EQ(chmod(path.c_str(), entry.owner == caller ? 0600 : 0666), 0);
    const int reader = entry.read ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const auto saveIntoTheEntry = [&] {
      alarm(10);  // a save that waits for a reader is ended, and fails the test
      errno = 0;
      if (save(path, true)) return 1;
      return errno == EACCES ? 0 : 2;  // refused as the kernel's guards refuse
    };
    EXPECT_EXIT(std::_Exit(as(caller, saveIntoTheEntry)),
                testing::ExitedWithCode(entry.written ? 1 : 0), "");
    if (reader >= 0) {
      Bytes got(kNew.size() + 1);
      const ssize_t length = read(reader, got.data(), got.size());
      EXPECT_EQ(length, entry.written ? std::ssize(kNew) : 0);
      close(reader);
    }
    EXPECT_EQ(statusOf(path).st_mode & S_IFMT, entry.kind);
  }
}

// A set-user-ID program runs as its file's owner, its effective user, for a real user who may
// have planted links and files in a shared folder. The guards of such folders judge by the
// effective user, as the kernel's do: what the real user planted there is another's. A sticky
// folder that only its owner may write is not shared, and the guards leave it be.
TEST_P(ReplacingFileCallerDeathTest, JudgesASharedFolderByTheEffectiveUser) {
  if (getuid() != 0) GTEST_SKIP() << "only root can make a process whose real user differs";
  constexpr uid_t kRealUser = kAnother;
  struct PlantedCase {
    const char* label;
    const char* at;    // in the shared folder
    const char* text;  // of the link planted there, or null for a file that anyone may write
    uid_t owner;
    const char* path;  // what the save is given, in the shared folder
    bool saved;
    mode_t mode = 01777;  // of the shared folder
  };
  const PlantedCase cases[] = {
      {"the real user's link", "a.jpg", "../mine/real.jpg", kRealUser, "a.jpg", false},
      {"the real user's link as a folder", "dir", "../mine", kRealUser, "dir/real.jpg", false},
      {"the real user's file", "a.jpg", nullptr, kRealUser, "a.jpg", false},
      {"the effective user's link", "a.jpg", "../mine/real.jpg", caller, "a.jpg", true},
      {"the real user's link in a sticky folder that only its owner may write", "a.jpg",
       "../mine/real.jpg", kRealUser, "a.jpg", true, 01755},
  };
  for (const PlantedCase& planted : cases) {
    SCOPED_TRACE(planted.label);
    const TempFolder top;
    chmod(top.path().c_str(), 0755);
    const std::string shared = top.path("shared"), mine = top.path("mine");
    const std::string at = shared + "/" + planted.at, picture = mine + "/real.jpg";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(mine.c_str(), 0755), 0);
    writeFile(picture, kOld);
    if (planted.text != nullptr) {
      ASSERT_EQ(symlink(planted.text, at.c_str()), 0);
    } else {
      writeFile(at, kOld);
      ASSERT_EQ(chmod(at.c_str(), 0666), 0);
    }
    ASSERT_TRUE(ownedBy(shared, kFolderOwner) && ownedBy(mine, caller) &&
                ownedBy(picture, caller) && ownedBy(at, planted.owner));
    ASSERT_EQ(chmod(shared.c_str(), planted.mode), 0);
    const auto saveForTheRealUser = [&] {
      if (setresgid(kRealUser, caller, caller) != 0 || setresuid(kRealUser, caller, caller) != 0) {
        return 2;
      }
      errno = 0;
      if (save(shared + "/" + planted.path, true)) return 1;
      return errno == EACCES ? 0 : 3;  // refused as the kernel's guards refuse
    };
    EXPECT_EXIT(std::_Exit(saveForTheRealUser()), testing::ExitedWithCode(planted.saved ? 1 : 0),
                "");
    EXPECT_EQ(readFile(picture), planted.saved ? kNew : kOld);
    if (planted.text != nullptr) {
      std::error_code noLink;
      EXPECT_EQ(std::filesystem::read_symlink(at, noLink), planted.text);
    } else {
      EXPECT_EQ(readFile(at), kOld);
    }
    EXPECT_THAT(namesIn(shared), ElementsAre(planted.at));
    EXPECT_THAT(namesIn(mine), ElementsAre("real.jpg"));
  }
}

// How many letters of two names differ, place by place.
size_t lettersApart(const std::string& one, const std::string& other) {
  const size_t shorter = std::min(one.size(), other.size());
  size_t apart = std::max(one.size(), other.size()) - shorter;
  for (size_t index = 0; index < shorter; ++index) apart += one[index] != other[index] ? 1 : 0;
  return apart;
}

// Files at the names that a save of this process could foresee, from its process id and a count
// or a fixed word, as another user may plant them beforehand, stop no save, and stay as they
// were. No name can be foreseen: those of two saves differ in most of their random letters, where
// names from a count would differ in its last digits and names from the process id in none.
TEST(ReplacingFile, SavesPastNamesPlantedBesideTheTarget) {
  constexpr unsigned kCounts = 4096;
  constexpr int kRounds = 16;
  // Two names of twelve random letters share seven of them by chance about once in five
  // billion pairs.
  constexpr size_t kLeastApart = 6;
  // Forms of a name from the process id and a count; some leave the count out.
  const char* const forms[] = {
      ".a.jpg.%x-%x",  ".a.jpg.%u-%u",  ".a.jpg.%u.%u", "a.jpg.%u.%u", ".a.jpg.%u",
      ".a.jpg.tmp.%u", ".a.jpg.%u.tmp", "a.jpg.%u",     "a.jpg.tmp%u", ".a.jpg.tmp",
      "a.jpg.tmp",     ".a.jpg.new.%u", ".#a.jpg.%u",   ".a.jpg~",     "a.jpg~",
  };
  const TempFolder folder;
  const std::string path = folder.path("a.jpg");
  std::set<std::string> planted;
  for (const char* form : forms) {
    for (unsigned count = 0; count < kCounts; ++count) {
      char name[64];
      std::snprintf(name, sizeof name, form, static_cast<unsigned>(getpid()), count);
      if (planted.insert(name).second) writeFile(folder.path(name), kOld);
    }
  }
  made.clear();
  for (int round = 0; round < kRounds; ++round) {
    afterNextExclusiveCreation = recordMade;
    ASSERT_TRUE(save(path, true)) << "round " << round;
    EXPECT_EQ(readFile(path), kNew);
  }
  afterNextExclusiveCreation = nullptr;
  ASSERT_EQ(made.size(), kRounds);
  for (size_t one = 0; one < made.size(); ++one) {
    EXPECT_FALSE(planted.contains(made[one].name)) << made[one].name;
    for (size_t other = 0; other < one; ++other) {
      EXPECT_GE(lettersApart(made[one].name, made[other].name), kLeastApart)
          << made[one].name << " after " << made[other].name;
    }
  }
  std::set<std::string> names(planted);
  names.insert("a.jpg");
  EXPECT_EQ(folder.names(), std::vector(names.begin(), names.end()));
  for (const std::string& name : planted) {
    if (readFile(folder.path(name)) != kOld) ADD_FAILURE() << name << " changed";
  }
}

// Saves that leave nothing behind: the new file has no name until it is whole, and where that
// cannot be, as in an append-only folder, the target is written as fopen would write it.

// An ACL of `entries`, each a tag and its permissions, as the kernel stores it; the named user is
// 1001.
Bytes aclOf(std::span<const std::pair<uint16_t, uint16_t>> entries) {
  Bytes acl = {2, 0, 0, 0};
  for (const auto& [tag, permissions] : entries) {
    const uint32_t id = tag == 0x02 ? 1001 : UINT32_MAX;
    for (const uint32_t field : {uint32_t{tag} | uint32_t{permissions} << 16, id}) {
      for (int shift = 0; shift < 32; shift += 8)
        acl.push_back(static_cast<uint8_t>(field >> shift));
    }
  }
  return acl;
}

// A default ACL that gives a new file rw for its owner, r for user 1001, rw for its group and
// `others` for others (4 read, 2 write).
Bytes defaultAcl(uint16_t others) {
  const std::pair<uint16_t, uint16_t> entries[] = {
      {0x01, 6}, {0x02, 4},      {0x04, 6},
      {0x10, 6}, {0x20, others},  // owner, user, group, mask, other
  };
  return aclOf(entries);
}

// The access ACL of a file, empty where its mode says all.
Bytes accessAcl(const std::string& path) {
  Bytes acl(256);
  const ssize_t length = getxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size());
  acl.resize(static_cast<size_t>(std::max<ssize_t>(length, 0)));
  return acl;
}

// A new file gets what creating it directly gives on each file system: its mode less the umask, or
// what the folder's default ACL allows, which may be all that the umask would take away. So it does
// where the kernel leaves an unnamed file its whole mode, as older kernels do on file systems
// without ACLs, and where the umask is the saving thread's own (unshare(CLONE_FS)), not the first
// thread's. Whatever the mode, the new file has no name in the folder until it is whole, so that a
// save killed meanwhile leaves nothing.
TEST(ReplacingFile, GivesANewFileTheModeThatCreatingItWouldGive) {
  struct ModeCase {
    const char* label;
    mode_t umask;
    bool defaultAcl;
    bool noUmaskTaken;
    uint16_t aclOthers = 0;  // what the default ACL gives others
    bool ownThread = false;  // whether the umask is a thread's own, and the first thread's 0
  };
  const ModeCase cases[] = {
      {"umask 027", 027, false, false},
      {"umask 0", 0, false, false},
      {"a default ACL", 027, true, false},
      {"a default ACL that gives all read and write", 022, true, false, 6},
      {"umask 027, where the kernel takes none", 027, false, true},
      {"umask 0, where the kernel takes none", 0, false, true},
      {"umask 027 of the saving thread alone, where the kernel takes none", 027, false, true, 0,
       true},
  };
  for (const FileSystemKind& kind : kSavingFileSystems) {
    const std::string parent = folderOn(kind);
    if (parent.empty()) continue;
    for (const ModeCase& mode : cases) {
      SCOPED_TRACE(testing::Message() << kind.name << ", " << mode.label);
      const TempFolder folder(parent);
      const Bytes acl = defaultAcl(mode.aclOthers);
      if (mode.defaultAcl && setxattr(folder.path().c_str(), "system.posix_acl_default", acl.data(),
                                      acl.size(), 0) != 0) {
        std::cout << "Skipped " << mode.label << " on " << kind.name << ": it has no ACLs\n";
        continue;
      }
      const mode_t usual = umask(mode.ownThread ? 0 : mode.umask);
      unnamedFilesTakeNoUmask = mode.noUmaskTaken;
      bool saved = false;
      std::vector<std::string> whileWritten;
      int made = -1;
      const auto saveAndMake = [&] {
        if (mode.ownThread) {
          if (unshare(CLONE_FS) != 0) return;
          umask(mode.umask);
        }
        ReplacingFile file;
        saved = file.open(folder.path("saved.jpg").c_str()) &&
                std::fwrite(kNew.data(), 1, kNew.size(), file.stream()) == kNew.size();
        whileWritten = folder.names();
        saved = file.keep(saved) && saved;
        made = ::open(folder.path("made.jpg").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      };
      if (mode.ownThread) {
        std::thread(saveAndMake).join();
      } else {
        saveAndMake();
      }
      unnamedFilesTakeNoUmask = false;
      umask(usual);
      ASSERT_TRUE(saved);
      ASSERT_GE(made, 0);
      close(made);
      EXPECT_THAT(whileWritten, testing::IsEmpty());
      EXPECT_EQ(readFile(folder.path("saved.jpg")), kNew);
      EXPECT_EQ(statusOf(folder.path("saved.jpg")).st_mode,
                statusOf(folder.path("made.jpg")).st_mode);
      EXPECT_EQ(accessAcl(folder.path("saved.jpg")), accessAcl(folder.path("made.jpg")));
      if (mode.defaultAcl) {
        EXPECT_FALSE(accessAcl(folder.path("made.jpg")).empty());
      }
    }
  }
}

// What user 1001, who is in no group of the file's, may do with `path`: 4 read, 2 write, as a
// child that has become that user finds; -1 where it cannot become that user.
int rightsOfAnother(const std::string& path) {
  return exitCodeOf([&] {
    if (setgroups(0, nullptr) != 0 || setgid(1003) != 0 || setuid(1001) != 0) return 255;
    int rights = 0;
    for (const auto& [flags, right] : {std::pair{O_RDONLY, 4}, std::pair{O_WRONLY, 2}}) {
      const int file = ::open(path.c_str(), flags | O_CLOEXEC);
      if (file >= 0) rights |= right;
      if (file >= 0) close(file);
    }
    return rights;
  });
}

// How a save makes its new file: unnamed, beside the target from the start as where the file
// system has no unnamed files, or so too in a process that has no /proc, where the old file's
// attributes are asked through a descriptor that reads it.
enum class NewFileWay : uint8_t { Unnamed, Beside, WithoutProc };

// Saves kNew over `path` the way that `way` says. False where it cannot, or cannot be tried.
bool saveTheWay(const std::string& path, NewFileWay way) {
  switch (way) {
    case NewFileWay::Unnamed:
      return save(path, true);
    case NewFileWay::Beside:
      nextExclusiveCreationFails = EOPNOTSUPP;
      return save(path, true) && nextExclusiveCreationFails == 0;
    case NewFileWay::WithoutProc:
      return exitCodeOf([&] {
               if (!mountsOfItsOwn() || mount("none", "/proc", "tmpfs", 0, nullptr) != 0) return 2;
               return save(path, true) ? 0 : 1;
             }) == 0;
  }
  return false;
}

// A replaced file keeps what writing it in place keeps: its own access ACL, exactly, or none where
// it had none, whatever the folder's default ACL would give a new file there, and its `user.*`
// attributes, as photo managers keep tags and ratings in them. So another user may do with it
// what they could before, and no more, however the new file was made.
TEST(ReplacingFile, KeepsTheAccessAclAndUserAttributesOfAReplacedFile) {
  using Entries = std::vector<std::pair<uint16_t, uint16_t>>;  // tag and permissions
  struct AttributeCase {
    const char* label;
    mode_t mode;
    Entries acl;  // of the file itself, or none
    std::map<std::string, std::string> attributes;
    bool defaultAcl;  // whether the folder has one that lets user 1001 read new files
  };
  // Owner, user 1001, owning group, mask, others.
  const Entries namedUserMayWrite = {{0x01, 6}, {0x02, 6}, {0x04, 4}, {0x10, 6}, {0x20, 0}};
  const Entries maskKeepsTheGroupFromWriting = {
      {0x01, 6}, {0x02, 6}, {0x04, 6}, {0x10, 4}, {0x20, 4}};
  const std::map<std::string, std::string> tags = {{"user.xdg.tags", "holiday,sea"},
                                                   {"user.baloo.rating", "8"}};
  const AttributeCase cases[] = {
      {"a private file in a folder whose default ACL names another user", 0640, {}, {}, true},
      {"a file whose own ACL lets another user write it", 0660, namedUserMayWrite, {}, true},
      {"an ACL whose mask keeps the group from writing",
       0644,
       maskKeepsTheGroupFromWriting,
       {},
       false},
      {"tags and a rating", 0644, {}, tags, false},
      {"tags, a rating and an own ACL, in a folder with a default ACL", 0660, namedUserMayWrite,
       tags, true},
  };
  for (const FileSystemKind& kind : kSavingFileSystems) {
    const std::string parent = folderOn(kind);
    if (parent.empty()) continue;
    for (const AttributeCase& test : cases) {
      for (const NewFileWay way :
           {NewFileWay::Unnamed, NewFileWay::Beside, NewFileWay::WithoutProc}) {
        SCOPED_TRACE(testing::Message()
                     << kind.name << ", " << test.label << ", way " << static_cast<int>(way));
        const TempFolder folder(parent);
        chmod(folder.path().c_str(), 0755);
        const std::string path = folder.path("a.jpg");
        writeFile(path, kOld);
        ASSERT_EQ(chmod(path.c_str(), test.mode), 0);
        const Bytes own = aclOf(test.acl), inherited = defaultAcl(0);
        if ((!test.acl.empty() &&
             setxattr(path.c_str(), "system.posix_acl_access", own.data(), own.size(), 0) != 0) ||
            (test.defaultAcl && setxattr(folder.path().c_str(), "system.posix_acl_default",
                                         inherited.data(), inherited.size(), 0) != 0)) {
          std::cout << "Skipped " << test.label << " on " << kind.name << ": it has no ACLs\n";
          continue;
        }
        for (const auto& [name, value] : test.attributes) {
          ASSERT_EQ(setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0);
        }
        const struct stat before = statusOf(path);
        const Bytes aclBefore = accessAcl(path);
        const int rightsBefore = rightsOfAnother(path);
        ASSERT_TRUE(saveTheWay(path, way));
        EXPECT_EQ(readFile(path), kNew);
        EXPECT_NE(statusOf(path).st_ino, before.st_ino) << "written in place";
        EXPECT_EQ(statusOf(path).st_mode, before.st_mode);
        EXPECT_EQ(accessAcl(path), aclBefore);
        EXPECT_EQ(userAttributes(path), test.attributes);
        EXPECT_EQ(rightsOfAnother(path), rightsBefore);
        EXPECT_THAT(folder.names(), ElementsAre("a.jpg"));
      }
    }
  }
}

// Where the file system has no unnamed files, the new contents go into a hidden file beside the
// target from the start, which takes its name when whole, as well as an unnamed one would.
TEST(ReplacingFile, SavesBesideWhereTheFileSystemHasNoUnnamedFiles) {
  for (const int error : {EOPNOTSUPP, EISDIR, EINVAL}) {
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(testing::Message() << std::strerror(error) << (exists ? ", over a file" : ""));
      const TempFolder folder;
      const std::string path = folder.path("a.jpg");
      if (exists) {
        writeFile(path, kOld);
        chmod(path.c_str(), 0604);
      }
      made.clear();
      nextExclusiveCreationFails = error;
      afterNextExclusiveCreation = recordMade;
      ReplacingFile file;
      const bool opened = file.open(path.c_str());
      afterNextExclusiveCreation = nullptr;
      ASSERT_TRUE(opened);
      EXPECT_EQ(nextExclusiveCreationFails, 0);
      ASSERT_EQ(made.size(), 1) << "the save made no hidden file";
      EXPECT_THAT(made[0].name, testing::StartsWith(".a.jpg."));
      EXPECT_EQ(std::fwrite(kNew.data(), 1, kNew.size(), file.stream()), kNew.size());
      EXPECT_TRUE(file.keep(true));
      EXPECT_EQ(readFile(path), kNew);
      EXPECT_THAT(folder.names(), ElementsAre("a.jpg"));
      const mode_t mask = umask(0);
      umask(mask);
      EXPECT_EQ(statusOf(path).st_mode & 07777, exists ? 0604 : 0666 & ~mask);
    }
  }
}

// More descriptors than a save holds at once.
constexpr int kSaveDescriptors = 16;

// Whether the process's first thread has ended, as the kernel tells: it stays a zombie until the
// whole process ends.
bool firstThreadHasEnded() {
  const std::string process = std::to_string(getpid());
  std::ifstream status("/proc/" + process + "/task/" + process + "/stat");
  const std::string text{std::istreambuf_iterator<char>(status), {}};
  const size_t name = text.rfind(')');  // the state follows the name, which may hold anything
  return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'Z';
}

// Saves kNew over `path`, and checks that nothing is beside the target while the save writes, only
// what the folder held before: the new contents are in an unnamed file. Where `killed`, the process
// is killed there. 0 where the target holds kNew in the end.
int saveThroughAnUnnamedFile(const std::string& path, bool killed) {
  const std::string folder = std::filesystem::path(path).parent_path();
  const std::vector<std::string> before = namesIn(folder);
  ReplacingFile file;
  if (!file.open(path.c_str())) return 1;
  std::fwrite(kNew.data(), 1, kNew.size(), file.stream());
  if (namesIn(folder) != before) return 2;
  if (killed) kill(getpid(), SIGKILL);
  return file.keep(true) && readFile(path) == kNew ? 0 : 3;
}

// A thread may hold a table of descriptors of its own (unshare(CLONE_FILES)), where the process's
// first thread holds another file at the very numbers that the save takes. The save names its
// files through the table of the thread that saves: it writes an unnamed file, the target becomes
// the new contents alone, the other file keeps its one name, and the folder's default ACL, asked
// through the folder's descriptor, still gives a new file the mode that it gives a file made there.
TEST(ReplacingFileDeathTest, NamesItsFilesThroughTheSavingThreadsOwnDescriptors) {
  // An ACL that gives all read and write, as the umask of the child would not.
  const std::pair<uint16_t, uint16_t> allReadAndWrite[] = {{0x01, 6}, {0x04, 6}, {0x20, 6}};
  const Bytes acl = aclOf(allReadAndWrite);
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "over a file" : "to a new name");
    const TempFolder folder, elsewhere;
    const std::string path = folder.path("a.jpg");
    const std::string other = elsewhere.path("other.jpg");
    writeFile(other, kOld);
    if (exists) writeFile(path, kOld);
    const bool withAcl =
        setxattr(folder.path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) == 0;
    const int code = exitCodeOf([&] {
      umask(022);
      std::vector<int> others(kSaveDescriptors);  // the first thread's, at the lowest numbers free
      for (int& descriptor : others) descriptor = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
      int saved = 4;
      std::thread saver([&] {
        if (unshare(CLONE_FILES) != 0) return;
        for (const int descriptor : others) close(descriptor);
        saved = saveThroughAnUnnamedFile(path, false);
      });
      saver.join();
      return saved;
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(readFile(path), kNew);
    EXPECT_EQ(statusOf(path).st_nlink, 1);
    EXPECT_EQ(readFile(other), kOld);
    EXPECT_EQ(statusOf(other).st_nlink, 1);
    EXPECT_THAT(folder.names(), ElementsAre("a.jpg"));
    if (!withAcl) {
      std::cout << "Skipped the default ACL: the file system has no ACLs\n";
    } else if (!exists) {
      EXPECT_EQ(statusOf(path).st_mode & 07777, 0666);
    }
  }
}

// A process that holds a thousand descriptors, as a busy app may, still saves through an unnamed
// file, whose descriptor then has a number of four digits.
TEST(ReplacingFileDeathTest, SavesThroughAnUnnamedFileWhileHoldingAThousandDescriptors) {
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "over a file" : "to a new name");
    const TempFolder folder;
    const std::string path = folder.path("a.jpg");
    if (exists) writeFile(path, kOld);
    EXPECT_EQ(exitCodeOf([&] {
                const rlimit enough{2048, 2048};
                if (setrlimit(RLIMIT_NOFILE, &enough) != 0) return 5;
                int number = 0;
                while (number >= 0 && number < 1000)
                  number = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                return number < 0 ? 6 : saveThroughAnUnnamedFile(path, false);
              }),
              0);
    EXPECT_EQ(contentsOf(path), kNew);
    EXPECT_THAT(folder.names(), ElementsAre("a.jpg"));
  }
}

// Where the hook below puts a /proc of its own: links that lead to what this thread holds, but for
// the saving folder's, which leads to another folder, with a default ACL that gives all read and
// write. The real /proc stays reachable at `realProc`.
std::string realProc, coveringProc, otherFolder;

void coverProcButForTheFolder(int folder, int /*file*/) {
  const std::string links = coveringProc + "/thread-self/fd";
  std::filesystem::create_directories(links);
  symlink((realProc + "/thread-self/status").c_str(),
          (coveringProc + "/thread-self/status").c_str());
  for (int descriptor = 0; descriptor < 64; ++descriptor) {
    const std::string real = realProc + "/thread-self/fd/" + std::to_string(descriptor);
    symlink((descriptor == folder ? otherFolder : real).c_str(),
            (links + "/" + std::to_string(descriptor)).c_str());
  }
  mount(coveringProc.c_str(), "/proc", nullptr, MS_MOVE, nullptr);
}

// The folder's default ACL is asked through its link in /proc only where that leads to the folder
// held. Where /proc has been covered as the unnamed file is made, so that the folder's link leads
// to another folder whose default ACL gives all read and write, the new file takes nothing of
// that: it is made beside the target instead, with the mode that the umask gives.
TEST(ReplacingFileDeathTest, AsksTheDefaultAclOnlyOfTheFolderThatItHolds) {
  const std::pair<uint16_t, uint16_t> allReadAndWrite[] = {{0x01, 6}, {0x04, 6}, {0x20, 6}};
  const Bytes acl = aclOf(allReadAndWrite);
  const TempFolder top, folder, other;
  if (setxattr(other.path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "the file system has no ACLs";
  }
  const std::string path = folder.path("a.jpg");
  const int code = exitCodeOf([&] {
    realProc = top.path("real");
    coveringProc = top.path("covering");
    otherFolder = other.path();
    if (!mountsOfItsOwn() || mkdir(realProc.c_str(), 0700) != 0 ||
        mount("/proc", realProc.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        mkdir(coveringProc.c_str(), 0700) != 0 ||
        mount("none", coveringProc.c_str(), "tmpfs", 0, nullptr) != 0) {
      return 1;
    }
    umask(027);
    unnamedFilesTakeNoUmask = true;
    afterNextUnnamedFile = coverProcButForTheFolder;
    if (!save(path, true)) return 2;
    if (afterNextUnnamedFile.load() != nullptr) return 3;
    return (statusOf(path).st_mode & 07777) == 0640 ? 0 : 4;
  });
  if (code == 1) GTEST_SKIP() << "this process cannot mount a file system";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(path), kNew);
  EXPECT_THAT(folder.names(), ElementsAre("a.jpg"));
}

// After the process's first thread has ended, /proc/self leads to that thread, which holds no
// descriptors, but the saving thread's own link still names its unnamed file: the save writes
// through that, and leaves nothing beside its target when it is killed.
TEST(ReplacingFileDeathTest, SavesThroughAnUnnamedFileOnceTheFirstThreadHasEnded) {
  for (const bool exists : {false, true}) {
    for (const bool killed : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (exists ? "over a file" : "to a new name") << (killed ? ", killed" : ""));
      const TempFolder folder;
      const std::string path = folder.path("a.jpg");
      if (exists) writeFile(path, kOld);
      const int code = exitCodeOf([&] {
        std::thread([path, killed] {
          while (!firstThreadHasEnded()) sched_yield();
          std::_Exit(saveThroughAnUnnamedFile(path, killed));
        }).detach();
        // Ends this thread alone, as pthread_exit would, but without unwinding the test's frames,
        // whose folders would go with them.
        syscall(SYS_exit, 0);
        return 4;
      });
      EXPECT_EQ(code, killed ? -1 : 0);
      EXPECT_EQ(folder.names(),
                exists || !killed ? std::vector<std::string>{"a.jpg"} : std::vector<std::string>{});
      EXPECT_EQ(contentsOf(path),
                killed ? (exists ? std::optional(kOld) : std::nullopt) : std::optional(kNew));
    }
  }
}

// How far a child that saves has come, in memory that it shares with the test: kBegun once it
// runs, a step more for the open and for each part written, kSynced once the whole file is on the
// disk, kLinked once it has a hidden name, kRenamed once that has become the target's, and kDone
// once the save has ended, with how long it took from the beginning. Each step is told just after
// the call that makes it, so a kill may strike between a call and its step, never before the call.
struct SaveProgress {
  static constexpr int kParts = 64;
  static constexpr size_t kPartSize = 16 << 10;
  static constexpr int kBegun = 1;
  static constexpr int kWritten = kBegun + 1 + kParts;
  static constexpr int kSynced = kWritten + 1;
  static constexpr int kLinked = kSynced + 1;
  static constexpr int kRenamed = kLinked + 1;
  static constexpr int kDone = kRenamed + 1;
  std::atomic<int> step{0};
  std::atomic<int64_t> nanoseconds{0};
};
SaveProgress* childsProgress = nullptr;

// Kills this process `delay` after now, wherever it has come to by then, as the kernel's timer
// tells: no sleep of another process, which a busy machine may wake late, decides the moment.
bool killedAfter(std::chrono::nanoseconds delay) {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGKILL;
  timer_t timer{};
  const auto seconds = std::chrono::floor<std::chrono::seconds>(delay);
  const itimerspec when{{}, {seconds.count(), (delay - seconds).count()}};
  return timer_create(CLOCK_MONOTONIC, &event, &timer) == 0 &&
         timer_settime(timer, 0, &when, nullptr) == 0;
}

// Saves `picture` over `path` in a child, part by part, telling `progress` of each, and kills the
// child `delay` after it has begun, unless the delay is 0. Gives the step that the child came to.
int saveInAChild(const std::string& path, const Bytes& picture, SaveProgress& progress,
                 std::chrono::nanoseconds delay) {
  progress.step = 0;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const auto begun = std::chrono::steady_clock::now();
    if (delay.count() > 0 && !killedAfter(delay)) std::_Exit(3);
    progress.step = SaveProgress::kBegun;
    ReplacingFile file;
    if (!file.open(path.c_str())) std::_Exit(2);
    ++progress.step;
    for (size_t part = 0; part < SaveProgress::kParts; ++part) {
      const size_t size = SaveProgress::kPartSize;
      std::fwrite(picture.data() + part * size, 1, size, file.stream());
      ++progress.step;
    }
    childsProgress = &progress;
    afterEachSync = [](int /*file*/) { childsProgress->step = SaveProgress::kSynced; };
    afterNextExclusiveCreation = [](int /*folder*/, const char* /*name*/) {
      childsProgress->step = SaveProgress::kLinked;
    };
    afterNextRename = [](int /*folder*/, const char* /*name*/) {
      childsProgress->step = SaveProgress::kRenamed;
    };
    const bool kept = file.keep(true);
    progress.nanoseconds =
        std::chrono::nanoseconds(std::chrono::steady_clock::now() - begun).count();
    progress.step = SaveProgress::kDone;
    std::_Exit(kept ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return progress.step;
}

// A save that is killed at any moment, as a low-memory killer ends an app, leaves its target the
// old file or the whole new one, and nothing beside it, on each file system that saves meet. Only
// a kill between the link of a hidden name to the whole new file and its rename onto the target
// may leave that name, which then holds the whole new file; the target is the new file once the
// rename is done, and never before the link. The step that the child had told when it was killed
// says which of these holds, whatever a busy machine made of the moments. The kills fall at random
// through the save, from the moment that the child has begun, over as long as the quickest whole
// save there has taken so far, and those that come once it has ended are not counted.
TEST(ReplacingFileDeathTest, LeavesNothingBesideItsTargetWhenKilled) {
  constexpr int kRounds = 200;  // kills that strike before the save has ended
  constexpr int kMostTries = 10 * kRounds;
  Bytes picture(SaveProgress::kParts * SaveProgress::kPartSize);
  std::mt19937_64 random(std::random_device{}());
  for (uint8_t& byte : picture) byte = static_cast<uint8_t>(random());
  void* shared = mmap(nullptr, sizeof(SaveProgress), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto& progress = *new (shared) SaveProgress;
  for (const FileSystemKind& kind : kSavingFileSystems) {
    SCOPED_TRACE(kind.name);
    const std::string parent = folderOn(kind);
    if (parent.empty()) {
      std::cout << "Skipped " << kind.name << ": there is no folder of one here\n";
      continue;
    }
    int64_t quickest = INT64_MAX;
    for (int save = 0; save < 3; ++save) {
      const TempFolder folder(parent);
      ASSERT_EQ(saveInAChild(folder.path("a.jpg"), picture, progress, {}), SaveProgress::kDone);
      quickest = std::min<int64_t>(quickest, progress.nanoseconds);
    }
    int struck = 0, struckWhereANameMayStay = 0, leftBehind = 0;
    for (int round = 0; struck < kRounds && round < kMostTries; ++round) {
      const bool exists = round % 2 == 0;
      const TempFolder folder(parent);
      const std::string path = folder.path("a.jpg");
      if (exists) writeFile(path, kOld);
      const std::chrono::nanoseconds delay(
          std::uniform_int_distribution<int64_t>(1, quickest)(random));
      const int step = saveInAChild(path, picture, progress, delay);
      ASSERT_GE(step, 0);
      if (step == SaveProgress::kDone) {
        quickest = std::min<int64_t>(quickest, progress.nanoseconds);
        continue;
      }
      ++struck;
      const bool nameMayStay = step == SaveProgress::kSynced || step == SaveProgress::kLinked;
      struckWhereANameMayStay += nameMayStay ? 1 : 0;
      std::vector<std::string> beside = folder.names();
      const bool held = std::erase(beside, "a.jpg") > 0;
      if (!beside.empty()) {
        ++leftBehind;
        EXPECT_TRUE(nameMayStay) << "round " << round << ", a kill at step " << step << " left "
                                 << beside.front();
        EXPECT_THAT(beside, ElementsAre(testing::StartsWith(".a.jpg.")));
        EXPECT_EQ(readFile(folder.path(beside.front())), picture) << "round " << round;
      }
      const std::optional<Bytes> before = exists ? std::optional(kOld) : std::nullopt;
      const std::optional<Bytes> after = held ? std::optional(readFile(path)) : std::nullopt;
      if (step < SaveProgress::kLinked) {
        EXPECT_EQ(after, before) << "round " << round << ", a kill at step " << step;
      } else if (step > SaveProgress::kLinked) {
        EXPECT_EQ(after, picture) << "round " << round << ", a kill at step " << step;
      } else {
        EXPECT_TRUE(after == before || after == picture) << "round " << round;
      }
    }
    RecordProperty(std::string(kind.name) + "LeftBehind", leftBehind);
    RecordProperty(std::string(kind.name) + "StruckWhereANameMayStay", struckWhereANameMayStay);
    EXPECT_EQ(struck, kRounds) << "kills that struck before the save ended, of " << kMostTries;
  }
  munmap(shared, sizeof(SaveProgress));
}

// Runs this thread, and the threads and processes that it starts, on `count` of the processors
// that it may use, or on all where there are fewer, while it lives.
class OnFewerProcessors {
 public:
  explicit OnFewerProcessors(int count) {
    if (sched_getaffinity(0, sizeof usual_, &usual_) != 0) return;
    cpu_set_t fewer{};
    for (int processor = 0; processor < CPU_SETSIZE && CPU_COUNT(&fewer) < count; ++processor) {
      if (CPU_ISSET(processor, &usual_)) CPU_SET(processor, &fewer);
    }
    set_ = sched_setaffinity(0, sizeof fewer, &fewer) == 0;
  }
  ~OnFewerProcessors() {
    if (set_) sched_setaffinity(0, sizeof usual_, &usual_);
  }
  OnFewerProcessors(const OnFewerProcessors&) = delete;
  OnFewerProcessors& operator=(const OnFewerProcessors&) = delete;

  bool isSet() const { return set_; }

 private:
  cpu_set_t usual_{};
  bool set_ = false;
};

// Several threads or processes of an app may save one photo at once, each its own picture, and
// each then replaces the file that another has just put there, often between its look at the name
// and its check. A save then looks again, and fails only where the name keeps changing for longer
// than a few looks, which happens at most once in a thousand saves, and then says why. The name
// ends with one whole picture, and nothing is left beside it. Four processors, or as many as
// there are, run the eight savers, so that one is often stopped midway by another.
TEST(ReplacingFile, SavesWhileOthersSaveTheSameName) {
  constexpr int kSavers = 8, kSaves = 50, kProcessors = 4;
  std::vector<Bytes> pictures;
  pictures.reserve(kSavers);
  for (int saver = 0; saver < kSavers; ++saver) {
    pictures.emplace_back(4096 + 512 * saver, static_cast<uint8_t>('a' + saver));
  }
  const OnFewerProcessors fewer(kProcessors);
  ASSERT_TRUE(fewer.isSet());
  // What the savers found, in memory that child processes share.
  struct Outcome {
    std::atomic<int> failed{0};
    std::atomic<int> failedWithoutReason{0};
  };
  void* shared =
      mmap(nullptr, sizeof(Outcome), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto& outcome = *new (shared) Outcome;
  for (const FileSystemKind& kind : kSavingFileSystems) {
    const std::string parent = folderOn(kind);
    if (parent.empty()) continue;
    for (const bool processes : {false, true}) {
      SCOPED_TRACE(testing::Message() << kind.name << (processes ? ", processes" : ", threads"));
      const TempFolder folder(parent);
      const std::string path = folder.path("a.jpg");
      writeFile(path, kOld);
      outcome.failed = 0;
      outcome.failedWithoutReason = 0;
      const auto saveOften = [&](int saver) {
        const Bytes& picture = pictures[static_cast<size_t>(saver)];
        for (int round = 0; round < kSaves; ++round) {
          ReplacingFile file;
          errno = 0;
          if (file.open(path.c_str()) &&
              std::fwrite(picture.data(), 1, picture.size(), file.stream()) == picture.size() &&
              file.keep(true)) {
            continue;
          }
          ++outcome.failed;
          if (errno == 0) ++outcome.failedWithoutReason;
        }
      };
      std::fflush(nullptr);
      std::vector<pid_t> children;
      std::vector<std::thread> threads;
      for (int saver = 0; saver < kSavers; ++saver) {
        if (!processes) {
          threads.emplace_back(saveOften, saver);
        } else if (const pid_t child = fork(); child == 0) {
          saveOften(saver);
          std::_Exit(0);
        } else {
          children.push_back(child);
        }
      }
      for (std::thread& thread : threads) thread.join();
      for (const pid_t child : children) {
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      }
      EXPECT_LE(outcome.failed, (kSavers * kSaves + 999) / 1000) << "saves that failed";
      EXPECT_EQ(outcome.failedWithoutReason, 0);
      EXPECT_THAT(pictures, testing::Contains(readFile(path)));
      EXPECT_THAT(folder.names(), ElementsAre("a.jpg"));
    }
  }
  munmap(shared, sizeof(Outcome));
}

// Puts at `name` in `folder` a link to the file beside the target, as another who may write the
// folder could just before the save makes the name.
void plantLinkBeside(int folder, const char* name) { symlinkat("beside.jpg", folder, name); }

// In an append-only folder, where names can be made but none renamed over another or removed, an
// old file is written in place, with every check of a save in place, and a new name is given to
// the whole new file, or made directly where the file system has no unnamed files. That name is
// made new or not at all: a link put there first is not written through. Nothing else is left
// there, the file beside the target keeps its bytes, and the save holds nothing once it has ended.
TEST(ReplacingFile, SavesInAnAppendOnlyFolder) {
  struct AppendOnlyCase {
    const char* label;
    bool exists;
    ReplacingFile::InPlace inPlace;
    int unnamedFails;  // the error with which the open of an unnamed file fails, or 0
    bool whole;
    bool saved;
    std::optional<Bytes> after;  // what the path leads to then
    int streamFails = 0;         // the error with which the new file's stream fails, or 0
    EntryHook plant = nullptr;   // what is put at the new name just before the save makes it
  };
  using enum ReplacingFile::InPlace;
  const AppendOnlyCase cases[] = {
      {"over a file", true, Allowed, 0, true, true, kNew},
      {"over a file, refusing to write in place", true, Refused, 0, true, false, kLongOld},
      {"to a new name", false, Allowed, 0, true, true, kNew},
      {"to a new name, dropped", false, Allowed, 0, false, true, std::nullopt},
      {"to a new name, refusing to write in place", false, Refused, 0, true, true, kNew},
      {"to a new name, without unnamed files", false, Allowed, EOPNOTSUPP, true, true, kNew},
      {"to a new name, without unnamed files, refusing to write in place", false, Refused,
       EOPNOTSUPP, true, false, std::nullopt},
      // As where the target is written in place, a failure leaves what was made: here an empty
      // file, which the folder lets nobody remove.
      {"to a new name, without unnamed files, with no memory for its stream", false, Allowed,
       EOPNOTSUPP, true, false, Bytes{}, ENOMEM},
      {"to a new name, without unnamed files, where a link is put first", false, Allowed,
       EOPNOTSUPP, true, false, kLongOld, 0, plantLinkBeside},
  };
  for (const FileSystemKind& kind : kSavingFileSystems) {
    const std::string parent = folderOn(kind);
    if (parent.empty()) continue;
    for (const AppendOnlyCase& test : cases) {
      SCOPED_TRACE(testing::Message() << kind.name << ", " << test.label);
      const TempFolder folder(parent);
      const std::string path = folder.path("a.jpg");
      if (test.exists) writeFile(path, kLongOld);
      writeFile(folder.path("beside.jpg"), kLongOld);
      const ino_t before = test.exists ? statusOf(path).st_ino : 0;
      const AppendOnlyFolder appendOnly(folder.path());
      if (!appendOnly.isSet()) {
        std::cout << "Skipped append-only folders on " << kind.name << ": they cannot be made\n";
        break;
      }
      const std::vector<int> descriptors = openDescriptors();
      nextExclusiveCreationFails = test.unnamedFails;
      nextStreamFails = test.streamFails;
      beforeNextCreatingOpen = test.plant;
      EXPECT_EQ(save(path, test.whole, test.inPlace), test.saved);
      EXPECT_EQ(nextExclusiveCreationFails, 0);
      EXPECT_EQ(nextStreamFails, 0);
      EXPECT_EQ(beforeNextCreatingOpen.load(), nullptr) << "the save made no name to put a link at";
      nextExclusiveCreationFails = 0;
      nextStreamFails = 0;
      beforeNextCreatingOpen = nullptr;
      EXPECT_EQ(openDescriptors(), descriptors);
      EXPECT_EQ(contentsOf(path), test.after);
      EXPECT_EQ(readFile(folder.path("beside.jpg")), kLongOld);
      std::vector<std::string> names = {"beside.jpg"};
      if (test.after) names.insert(names.begin(), "a.jpg");
      EXPECT_EQ(folder.names(), names);
      if (test.exists) {
        EXPECT_EQ(statusOf(path).st_ino, before);
      }
      if (test.plant != nullptr) {
        EXPECT_TRUE(S_ISLNK(statusOf(path).st_mode));
      }
    }
  }
}

// The last event that `watcher`, an inotify descriptor that watches a folder, has gathered on
// `name` there, or 0.
uint32_t lastEventOn(int watcher, const std::string& name) {
  alignas(inotify_event) char events[64 << 10];
  uint32_t last = 0;
  for (ssize_t length = 0; (length = read(watcher, events, sizeof events)) > 0;) {
    for (size_t at = 0; at < static_cast<size_t>(length);) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && name == event->name) last = event->mask & IN_ALL_EVENTS;
      at += sizeof(inotify_event) + event->len;
    }
  }
  return last;
}

// A watcher of the folder, such as a media scanner, learns that a file is whole from IN_MOVED_TO
// or IN_CLOSE_WRITE on its name, so every save ends with one of them there: with a rename onto the
// name wherever the new file is made beside it, whether the name was missing or held a file, and
// with the close of the file where it is written in place.
TEST(ReplacingFile, EndsEachSaveWithWhatTellsAWatcherThatTheFileIsWhole) {
  struct WatchedCase {
    const char* label;
    std::string (*make)(const TempFolder& folder, std::vector<int>& held);
    int unnamedFails;  // the error with which the open of an unnamed file fails, or 0
    uint32_t last;
  };
  const WatchedCase cases[] = {
      {"a new file", newFile, 0, IN_MOVED_TO},
      {"a replaced file", oldFile, 0, IN_MOVED_TO},
      {"a new file, without unnamed files", newFile, EOPNOTSUPP, IN_MOVED_TO},
      {"a replaced file, without unnamed files", oldFile, EOPNOTSUPP, IN_MOVED_TO},
      {"a file with two names, written in place", twoNames, 0, IN_CLOSE_WRITE},
  };
  for (const FileSystemKind& kind : kSavingFileSystems) {
    const std::string parent = folderOn(kind);
    if (parent.empty()) continue;
    for (const WatchedCase& test : cases) {
      SCOPED_TRACE(testing::Message() << kind.name << ", " << test.label);
      const TempFolder folder(parent);
      std::vector<int> held;
      const std::string path = test.make(folder, held);
      const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ASSERT_GE(watcher, 0);
      ASSERT_GE(inotify_add_watch(watcher, folder.path().c_str(), IN_ALL_EVENTS), 0);
      nextExclusiveCreationFails = test.unnamedFails;
      EXPECT_TRUE(save(path, true));
      nextExclusiveCreationFails = 0;
      EXPECT_EQ(lastEventOn(watcher, fileName(path)), test.last);
      close(watcher);
    }
  }
}

// Another program may make a file at the new name while the save writes. The save replaces it, as
// it would an old file, and leaves nothing beside it. Where the name cannot be replaced, since a
// folder took it or the save's folder is append-only and allows no rename, the save fails and
// leaves the name as the other program made it, with nothing beside it either.
TEST(ReplacingFile, ReplacesWhatTakesANewNameMeanwhileOrLeavesItAndNothingElse) {
  struct TakenCase {
    const char* label;
    bool byFolder;
    bool appendOnly;
    int unnamedFails;  // the error with which the open of an unnamed file fails, or 0
    bool saved;
  };
  const TakenCase cases[] = {
      {"by a file", false, false, 0, true},
      {"by a folder", true, false, 0, false},
      {"by a folder, without unnamed files", true, false, EOPNOTSUPP, false},
      {"by a file, in an append-only folder", false, true, 0, false},
  };
  for (const FileSystemKind& kind : kSavingFileSystems) {
    const std::string parent = folderOn(kind);
    if (parent.empty()) continue;
    for (const TakenCase& test : cases) {
      SCOPED_TRACE(testing::Message() << kind.name << ", " << test.label);
      const TempFolder folder(parent);
      const std::string path = folder.path("a.jpg");
      std::optional<AppendOnlyFolder> appendOnly;
      if (test.appendOnly && !appendOnly.emplace(folder.path()).isSet()) {
        std::cout << "Skipped append-only folders on " << kind.name << ": they cannot be made\n";
        continue;
      }
      ReplacingFile file;
      nextExclusiveCreationFails = test.unnamedFails;
      ASSERT_TRUE(file.open(path.c_str()));
      nextExclusiveCreationFails = 0;
      EXPECT_EQ(std::fwrite(kNew.data(), 1, kNew.size(), file.stream()), kNew.size());
      if (test.byFolder) {
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      } else {
        writeFile(path, kOld);
      }
      EXPECT_EQ(file.keep(true), test.saved);
      EXPECT_THAT(folder.names(), ElementsAre("a.jpg"));
      if (!test.byFolder) {
        EXPECT_EQ(readFile(path), test.saved ? kNew : kOld);
      }
    }
  }
}

// The descriptors that this process holds, counted without /proc.
int descriptorsHeld() {
  int held = 0;
  for (int descriptor = 0; descriptor < 1024; ++descriptor) {
    held += fcntl(descriptor, F_GETFD) != -1 ? 1 : 0;
  }
  return held;
}

// Without /proc, no link can name an unnamed file, so the save writes a hidden file beside the
// target from the start, as where the file system has none, and holds nothing once it has ended.
TEST(ReplacingFileDeathTest, SavesBesideWithoutProcAndHoldsNothingAfterwards) {
  const TempFolder folder;
  const std::string path = folder.path("a.jpg");
  const int code = exitCodeOf([&] {
    if (!mountsOfItsOwn() || mount("none", "/proc", "tmpfs", 0, nullptr) != 0) return 1;
    const int before = descriptorsHeld();
    for (const size_t beside : {1, 2}) {  // a new file beside nothing, then one beside the old
      ReplacingFile file;
      if (!file.open(path.c_str())) return 2;
      std::fwrite(kNew.data(), 1, kNew.size(), file.stream());
      if (namesIn(folder.path()).size() != beside) return 3;
      if (!file.keep(true) || readFile(path) != kNew || namesIn(folder.path()).size() != 1) {
        return 4;
      }
      if (descriptorsHeld() != before) return 5;
    }
    return 0;
  });
  if (code == 1) GTEST_SKIP() << "this process cannot hide /proc";
  EXPECT_EQ(code, 0);
}

// What stands at the unnamed file's link in /proc when the save names it must be that file: where
// /proc has been covered meanwhile by the target's own file system, with files at those names, the
// save fails rather than give one of them the target's name, and leaves the path as it was.
TEST(ReplacingFileDeathTest, NamesOnlyTheFileThatItHoldsWhereProcIsCoveredMeanwhile) {
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "over a file" : "to a new name");
    const TempFolder top;
    const int code = exitCodeOf([&] {
      if (!mountsOfItsOwn() || mount("none", top.path().c_str(), "tmpfs", 0, nullptr) != 0) {
        return 1;
      }
      const std::string saved = top.path("saved");
      if (mkdir(saved.c_str(), 0755) != 0) return 2;
      const std::string path = saved + "/a.jpg";
      if (exists) writeFile(path, kOld);
      ReplacingFile file;
      if (!file.open(path.c_str())) return 3;
      std::fwrite(kNew.data(), 1, kNew.size(), file.stream());
      // A file at every number that the naming could take, on the very mount of the target, which
      // then takes the place of /proc: a link from there to the target's folder would be made.
      const std::string links = top.path("thread-self/fd");
      if (!std::filesystem::create_directories(links)) return 4;
      for (int descriptor = 0; descriptor < 64; ++descriptor) {
        writeFile(links + "/" + std::to_string(descriptor), kLongOld);
      }
      if (mount(top.path().c_str(), "/proc", nullptr, MS_MOVE, nullptr) != 0) return 5;
      if (file.keep(true)) return 6;
      const std::string moved = "/proc/saved";
      const bool asItWas =
          contentsOf(moved + "/a.jpg") == (exists ? std::optional(kOld) : std::nullopt);
      return asItWas && namesIn(moved).size() == (exists ? 1 : 0) ? 0 : 7;
    });
    if (code == 1) GTEST_SKIP() << "this process cannot mount a file system";
    EXPECT_EQ(code, 0);
  }
}

}  // namespace
}  // namespace nalvo::test
