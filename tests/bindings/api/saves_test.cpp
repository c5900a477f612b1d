// Every way to save a JPEG file writes what the same save gives in memory, or leaves the path as it
// was: an old file keeps its bytes and mode, a missing one stays missing, and nothing else appears.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "bindings/api/samples.h"
#include "nalvo/compress.h"
#include "nalvo/image_util.h"
#include "support/allocation_failure.h"
#include "support/encode_fixtures.h"
#include "support/file_failure.h"
#include "support/processes.h"

namespace nalvo::test {
namespace {

constexpr mode_t kOldMode = 0604;
const Bytes kOldBytes = {'a', 'n', ' ', 'o', 'l', 'd', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};

struct Save {
  const char* name;
  std::function<int(const char* path)> toFile;
  std::function<Bytes()> inMemory;
};

// The crops ask for (20, 17)-(100, 70), which the grid makes 96 x 64 at (16, 16).
Save cropOf(const char* name, const TempFile& file) {
  const TempFile* source = &file;
  return {
      name,
      [source](const char* path) { return NxCropEncoder(source->c_str(), path, 20, 100, 17, 70); },
      [source] {
        const Bytes jpeg = source->read();
        int64_t size = 0;
        uint8_t* block = NxCropEncoderByteArray(jpeg.data(), jpeg.size(), &size, 20, 100, 17, 70);
        return adopt(block, size);
      }};
}

// The pictures and sources that the saves read, which must outlive them.
struct Inputs {
  TempFile baseline{makeJpeg(kWidth, kHeight)};
  TempFile progressive{makeJpeg(kWidth, kHeight, "-progressive")};
  RawPicture small{NALVO_COLOR_RGBA8888, kWidth, kHeight, makeScene(kWidth, kHeight)};
  RawPicture tall{NALVO_COLOR_RGBA8888, 64, 600, makeScene(64, 600)};

  std::vector<Save> saves() {
    const auto block = [](auto encode) { return [encode] { return intoBlock(encode); }; };
    const uint8_t* pixels = small.pixels;
    return {
        cropOf("crop without loss", baseline),
        cropOf("crop encoded anew", progressive),
        {"encode",
         [this](const char* path) { return NALVODRUV_EncodeJpegToFile(&small, path, 90); },
         block([this](uint8_t** out, int64_t* size) {
           return NALVODRUV_EncodeJpegToBuffer(&small, out, size, 90);
         })},
        {"encode in bands",
         [this](const char* path) { return NALVODRUV_PEncodeJpegToFile(&tall, path, 90); },
         block([this](uint8_t** out, int64_t* size) {
           return NALVODRUV_PEncodeJpegToBuffer(&tall, out, size, 90);
         })},
        {"turn and encode",
         [pixels](const char* path) {
           return encodeJPEGToFile2(pixels, kWidth, kHeight, NALVO_COLOR_RGBA8888, path, 90, 90);
         },
         block([pixels](uint8_t** out, int64_t* size) {
           return encodeJPEGToBuffer2(pixels, kWidth, kHeight, NALVO_COLOR_RGBA8888, out, size, 90,
                                      90);
         })},
        {"compress",
         [pixels](const char* path) {
           return compressToFile(path, pixels, kWidth, kHeight, NALVO_COLOR_RGBA8888, 90);
         },
         block([pixels](uint8_t** out, int64_t* size) {
           return compressToByte(out, size, pixels, kWidth, kHeight, NALVO_COLOR_RGBA8888, 90);
         })},
    };
  }
};

// Where a save is to write: a name in a fresh folder, maybe deep in folders of its own or a link
// to a missing "real.jpg" beside it.
struct Corner {
  const char* label;
  std::string name = "picture.jpg";
  bool nearPathMax = false;  // the path then has PATH_MAX - 1 bytes, whatever the name says
  bool throughMissingLink = false;
};

const Corner kCorners[] = {
    {"a name of 250 bytes", std::string(246, 'p') + ".jpg"},
    {"a name of 255 bytes", std::string(251, 'p') + ".jpg"},
    {"a path of PATH_MAX - 1 bytes", "", true},
    {"a link to nothing", "picture.jpg", false, true},
};

// A folder that holds an old picture, or nothing, where a save is to write.
struct Target {
  TempFolder folder;
  std::string holder = folder.path();  // the folder of the path
  std::string name, path;
  std::string file;  // what the save writes: the path, or what its link names
  bool throughLink;

  explicit Target(bool exists, const Corner& corner = {"plain"})
      : name(corner.name), throughLink(corner.throughMissingLink) {
    if (corner.nearPathMax) {
      while (PATH_MAX - 2 - holder.size() > 250) {
        holder += "/" + std::string(200, 'd');
        mkdir(holder.c_str(), 0700);
      }
      name = std::string(PATH_MAX - 2 - holder.size(), 'p');
    }
    path = holder + "/" + name;
    file = throughLink ? holder + "/real.jpg" : path;
    if (throughLink) symlink("real.jpg", path.c_str());
    if (!exists) return;
    writeFile(file, kOldBytes);
    chmod(file.c_str(), kOldMode);
  }

  const char* c_str() const { return path.c_str(); }

  // The sorted names in the folder of the path.
  std::vector<std::string> names() const { return namesIn(holder); }

  // What the folder must hold, with or without the file that the save writes.
  std::vector<std::string> namesWith(bool file) const {
    if (!throughLink) return file ? std::vector{name} : std::vector<std::string>{};
    return file ? std::vector<std::string>{name, "real.jpg"} : std::vector{name};
  }

  testing::AssertionResult holdsJust(bool file) const {
    if (names() != namesWith(file)) return testing::AssertionFailure() << "other files appeared";
    std::error_code noLink;
    if (throughLink && std::filesystem::read_symlink(path, noLink) != "real.jpg") {
      return testing::AssertionFailure() << "the link changed";
    }
    return testing::AssertionSuccess();
  }

  // What a save that failed must leave.
  testing::AssertionResult isAsItWas(bool existed) const {
    if (const auto just = holdsJust(existed); !just || !existed) return just;
    struct stat status {};
    if (stat(file.c_str(), &status) != 0 || (status.st_mode & 07777) != kOldMode) {
      return testing::AssertionFailure() << "the old file lost its mode";
    }
    return bytesMatch(readFile(file), kOldBytes);
  }
};

// Makes every file write past `bytes` fail while it runs, as a full disk does.
template <typename Run>
auto onAFullDisk(rlim_t bytes, Run run) {
  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  const rlimit tight{bytes, usual.rlim_max};
  const auto signal = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &tight);
  const auto result = run();
  setrlimit(RLIMIT_FSIZE, &usual);
  std::signal(SIGXFSZ, signal);
  return result;
}

// A save leaves no descriptor open, or a program that saves all day runs out of them.
TEST(Saves, WriteWhatTheSaveInMemoryGivesAndNothingElse) {
  Inputs inputs;
  for (const Save& save : inputs.saves()) {
    const Bytes expected = save.inMemory();
    ASSERT_FALSE(expected.empty()) << save.name;
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(testing::Message() << save.name << (exists ? ", over a file" : ", new"));
      const Target target(exists);
      const std::vector<int> descriptors = openDescriptors();
      ASSERT_EQ(save.toFile(target.c_str()), 1);
      EXPECT_EQ(openDescriptors(), descriptors);
      EXPECT_TRUE(bytesMatch(readFile(target.path), expected));
      EXPECT_TRUE(target.holdsJust(true));
      struct stat status {};
      stat(target.c_str(), &status);
      const mode_t mask = umask(0);
      umask(mask);
      EXPECT_EQ(status.st_mode & 07777, exists ? kOldMode : 0666 & ~mask);
    }
    const std::vector<int> descriptors = openDescriptors();
    EXPECT_EQ(save.toFile("/dev/null"), 1) << save.name;
    EXPECT_EQ(openDescriptors(), descriptors) << save.name;
  }
}

TEST(Saves, AFullDiskLeavesThePathAsItWas) {
  Inputs inputs;
  for (const Save& save : inputs.saves()) {
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(testing::Message() << save.name << (exists ? ", over a file" : ", new"));
      const Target target(exists);
      const std::vector<int> descriptors = openDescriptors();
      EXPECT_EQ(onAFullDisk(1000, [&] { return save.toFile(target.c_str()); }), 0);
      EXPECT_TRUE(target.isAsItWas(exists));
      EXPECT_EQ(openDescriptors(), descriptors);
    }
  }
}

TEST(Saves, AFailedAllocationLeavesThePathAsItWas) {
  Inputs inputs;
  for (const Save& save : inputs.saves()) {
    const Bytes expected = save.inMemory();
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(testing::Message() << save.name << (exists ? ", over a file" : ", new"));
      std::optional<Target> target;
      const auto run = [&] {
        {
          const TestAllocations forTheTest;
          target.emplace(exists);
        }
        return save.toFile(target->c_str());
      };
      failEachAllocation(run, [&](int saved, bool failed) {
        if (saved) {
          // A crop whose coefficients could not be copied is encoded anew.
          const Bytes written = readFile(target->path);
          EXPECT_TRUE(written == expected || (failed && !referenceRgba(written).pixels.empty()));
        } else {
          EXPECT_TRUE(failed);
          EXPECT_TRUE(target->isAsItWas(exists));
        }
      });
    }
  }
}

// The crop encoder meets the cut first, and then the decode that would encode the crop anew.
TEST(Saves, ACropOfASourceCutShortLeavesThePathAsItWas) {
  const Bytes whole = makeJpeg(kWidth, kHeight);
  const TempFile cut(ByteSpan(whole).first(whole.size() / 2));
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "over a file" : "new");
    const Target target(exists);
    EXPECT_EQ(NxCropEncoder(cut.c_str(), target.c_str(), 0, kWidth, 48, kHeight), 0);
    EXPECT_TRUE(target.isAsItWas(exists));
  }
}

// Long names and paths, and links to nothing, are saved beside their targets like any other.
TEST(Saves, InTheCornersWriteWholeOrLeaveThePathAsItWas) {
  Inputs inputs;
  const Bytes whole = makeJpeg(kWidth, kHeight);
  const TempFile cut(ByteSpan(whole).first(whole.size() / 2));
  for (const Corner& corner : kCorners) {
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(testing::Message() << corner.label << (exists ? ", over a file" : ", new"));
      const Target target(exists, corner);
      ASSERT_LT(target.path.size(), PATH_MAX);
      EXPECT_EQ(NxCropEncoder(cut.c_str(), target.c_str(), 0, kWidth, 48, kHeight), 0);
      EXPECT_TRUE(target.isAsItWas(exists));
    }
    for (const Save& save : inputs.saves()) {
      const Bytes expected = save.inMemory();
      for (const bool exists : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << save.name << ", " << corner.label << (exists ? ", over a file" : ", new"));
        const Target failing(exists, corner);
        EXPECT_EQ(onAFullDisk(1000, [&] { return save.toFile(failing.c_str()); }), 0);
        EXPECT_TRUE(failing.isAsItWas(exists));
        const Target target(exists, corner);
        ASSERT_EQ(save.toFile(target.c_str()), 1);
        EXPECT_TRUE(bytesMatch(readFile(target.file), expected));
        EXPECT_TRUE(target.holdsJust(true));
      }
    }
  }
}

// A path of PATH_MAX bytes is refused, as the kernel refuses it, though every part of it is short.
TEST(Saves, APathOfPathMaxBytesFails) {
  Inputs inputs;
  const Corner longest = {"a path of PATH_MAX - 1 bytes", "", true};
  for (const Save& save : inputs.saves()) {
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(testing::Message() << save.name << (exists ? ", over a file" : ", new"));
      const Target target(exists, longest);
      const std::string tooLong = target.holder + "//" + target.name;
      ASSERT_EQ(tooLong.size(), PATH_MAX);
      ASSERT_EQ(access(tooLong.c_str(), F_OK), -1);
      EXPECT_EQ(errno, ENAMETOOLONG);
      EXPECT_EQ(save.toFile(tooLong.c_str()), 0);
      EXPECT_TRUE(target.isAsItWas(exists));
    }
  }
}

// On a thread with the smallest stack that a C library gives by default, every save goes through
// 40 links that stand for folders, nested in one another's texts, and fails at a loop of two, as
// the kernel's own open does.
TEST(Saves, FollowManyLinksOnASmallStack) {
  constexpr size_t kSmallestDefaultStack = 128 << 10;
  Inputs inputs;
  for (const Save& save : inputs.saves()) {
    SCOPED_TRACE(save.name);
    const Target target(/*exists=*/true);
    for (int link = 1; link <= 40; ++link) {
      const std::string within = link == 40 ? "." : "n" + std::to_string(link + 1) + "/.";
      symlink(within.c_str(), (target.holder + "/n" + std::to_string(link)).c_str());
    }
    symlink("loopb", (target.holder + "/loopa").c_str());
    symlink("loopa", (target.holder + "/loopb").c_str());
    const std::string nested = target.holder + "/n1/" + target.name;
    const std::string looped = target.holder + "/loopa/" + target.name;
    const auto onASmallStack = [&](const std::string& path) {
      return exitCodeOf([&] {
        alarm(20);  // a walk that never ends fails the case
        return onAStackOf(kSmallestDefaultStack, [&] { return save.toFile(path.c_str()); });
      });
    };
    EXPECT_EQ(onASmallStack(looped), 0);
    EXPECT_TRUE(bytesMatch(readFile(target.path), kOldBytes));
    EXPECT_EQ(onASmallStack(nested), 1);
    EXPECT_TRUE(bytesMatch(readFile(target.path), save.inMemory()));
  }
}

TEST(Saves, ANewFileThatCannotBeMadeLeavesThePathAsItWas) {
  Inputs inputs;
  for (const Save& save : inputs.saves()) {
    for (const NewFileFailure& failure : kNewFileFailures) {
      for (const bool exists : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << save.name << ", " << failure.label << (exists ? ", over a file" : ", new"));
        const Target target(exists);
        failure.armed = failure.error;
        EXPECT_EQ(save.toFile(target.c_str()), 0);
        EXPECT_EQ(failure.armed.exchange(0), 0) << "the save never made a new file";
        EXPECT_TRUE(target.isAsItWas(exists));
      }
    }
  }
}

// In an append-only folder, where names can be made but none renamed over another or removed,
// every save succeeds and leaves nothing else: one over a file writes it in place, keeping its
// mode, and one to a new name gives it the whole new file. A crop onto its own input there could
// only write it in place, and fails, leaving it as it was.
TEST(Saves, InAnAppendOnlyFolderWriteWhatTheSaveInMemoryGives) {
  Inputs inputs;
  for (const FileSystemKind& kind : kSavingFileSystems) {
    const std::string parent = folderOn(kind);
    if (parent.empty()) continue;
    for (const Save& save : inputs.saves()) {
      const Bytes expected = save.inMemory();
      for (const bool exists : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << kind.name << ", " << save.name << (exists ? ", over a file" : ", new"));
        const TempFolder folder(parent);
        const std::string path = folder.path("picture.jpg");
        if (exists) {
          writeFile(path, kOldBytes);
          chmod(path.c_str(), kOldMode);
        }
        struct stat before {};
        stat(path.c_str(), &before);
        const AppendOnlyFolder appendOnly(folder.path());
        if (!appendOnly.isSet())
          GTEST_SKIP() << "no append-only folder can be made on " << kind.name;
        ASSERT_EQ(save.toFile(path.c_str()), 1);
        EXPECT_TRUE(bytesMatch(readFile(path), expected));
        EXPECT_EQ(folder.names(), std::vector<std::string>{"picture.jpg"});
        struct stat after {};
        stat(path.c_str(), &after);
        if (exists) {
          EXPECT_EQ(after.st_ino, before.st_ino);
          EXPECT_EQ(after.st_mode & 07777, kOldMode);
        }
      }
    }
    const TempFolder folder(parent);
    const std::string input = folder.path("input.jpg");
    writeFile(input, inputs.baseline.read());
    const AppendOnlyFolder appendOnly(folder.path());
    EXPECT_EQ(NxCropEncoder(input.c_str(), input.c_str(), 20, 100, 17, 70), 0) << kind.name;
    EXPECT_TRUE(bytesMatch(readFile(input), inputs.baseline.read()));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"input.jpg"});
  }
}

constexpr uid_t kNobody = 65534;

// Watches a file for any open of it to write, by any process: each such open ends in
// IN_CLOSE_WRITE once its descriptor closes, at the latest as the process that held it ends, and
// tells file observers and media scanners that the file changed.
class WriteWatch {
 public:
  explicit WriteWatch(const std::string& path) : watch_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    added_ =
        watch_ >= 0 && inotify_add_watch(watch_, path.c_str(), IN_CLOSE_WRITE | IN_MODIFY) >= 0;
  }
  ~WriteWatch() {
    if (watch_ >= 0) close(watch_);
  }
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;

  // Whether nothing has opened the file to write since the watch began, as far as it can see.
  testing::AssertionResult sawNoWriter() const {
    if (!added_) return testing::AssertionFailure() << "the file cannot be watched";
    alignas(inotify_event) char events[4096];
    if (read(watch_, events, sizeof events) <= 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the file was opened to write: mask " << std::hex
                                       << reinterpret_cast<const inotify_event*>(events)->mask;
  }

 private:
  int watch_;
  bool added_ = false;
};

// A crop onto its own input that could be saved only in place fails, and leaves the file. It
// decides that from what it looked at, and never opens the input to write.
TEST(SavesDeathTest, ACropOntoItsOwnInputIsNeverWrittenInPlace) {
  const Bytes jpeg = makeJpeg(kWidth, kHeight);
  const TempFolder folder;
  const std::string one = folder.path("one.jpg"), two = folder.path("two.jpg");
  writeFile(one, jpeg);
  ASSERT_EQ(link(one.c_str(), two.c_str()), 0);
  const WriteWatch watch(one);
  for (const std::string& onto : {one, two}) {
    EXPECT_EQ(NxCropEncoder(one.c_str(), onto.c_str(), 20, 100, 17, 70), 0) << onto;
  }
  EXPECT_TRUE(watch.sawNoWriter());
  struct stat status {};
  ASSERT_EQ(stat(one.c_str(), &status), 0);
  EXPECT_EQ(status.st_nlink, 2);
  EXPECT_TRUE(bytesMatch(readFile(two), jpeg));
  unlink(two.c_str());

  // Another's file, which anyone may write, in a folder of ours.
  if (getuid() != 0) GTEST_SKIP() << "only root can make a file of another";
  chmod(one.c_str(), 0666);
  ASSERT_EQ(chown(folder.path().c_str(), kNobody, kNobody), 0);
  const auto asNobody = [&] {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return 2;
    return NxCropEncoder(one.c_str(), one.c_str(), 20, 100, 17, 70) == 0 && readFile(one) == jpeg &&
                   folder.names() == std::vector<std::string>{"one.jpg"}
               ? 0
               : 1;
  };
  const WriteWatch nobodysWatch(one);
  EXPECT_EXIT(std::_Exit(asNobody()), testing::ExitedWithCode(0), "");
  EXPECT_TRUE(nobodysWatch.sawNoWriter());
  EXPECT_EQ(NxCropEncoder(one.c_str(), one.c_str(), 20, 100, 17, 70), 1);
}

// How a crop's output comes to name its input through a descriptor only once the crop runs, where
// no look at the two paths beforehand can see it. `prepare` runs in the child that crops, with the
// input held by no descriptor yet, and gives the output's path, or "" where it cannot be set up.
struct DescriptorName {
  const char* label;
  std::string (*prepare)(const TempFolder& folder);
  bool moves = false;  // whether a descriptor is moved onto the input as the save begins
};

// The number that the next open takes.
int lowestFreeDescriptor() {
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe >= 0) close(probe);
  return probe;
}

std::string descriptorsName(int descriptor) {
  return "/proc/self/fd/" + std::to_string(descriptor);
}

// The crop's own descriptor of its input, and the caller's that the hook moves onto it; the hook
// leaves -1 in the caller's where the crop's holds something else.
std::atomic<int> cropsInput{-1};
std::atomic<int> movedOntoTheInput{-1};
std::atomic<ino_t> inputInode{0};

void moveOntoTheInput(int /*folder*/, const char* /*name*/) {
  struct stat held {};
  if (fstat(cropsInput, &held) != 0 || held.st_ino != inputInode ||
      dup2(cropsInput, movedOntoTheInput) < 0) {
    movedOntoTheInput = -1;
  }
}

const DescriptorName kDescriptorNames[] = {
    {"the number that the crop's own open takes",
     [](const TempFolder&) { return descriptorsName(lowestFreeDescriptor()); }},
    {"standard output, closed",
     [](const TempFolder&) {
       close(STDOUT_FILENO);
       return lowestFreeDescriptor() == STDOUT_FILENO ? std::string("/dev/stdout") : "";
     }},
    {"a descriptor moved onto the input during the crop",
     [](const TempFolder& folder) {
       movedOntoTheInput = ::open(folder.path("other.jpg").c_str(), O_RDONLY | O_CLOEXEC);
       cropsInput = lowestFreeDescriptor();
       struct stat input {};
       stat(folder.path("input.jpg").c_str(), &input);
       inputInode = input.st_ino;
       beforeNextFolderOpen = moveOntoTheInput;
       return movedOntoTheInput < 0 ? "" : descriptorsName(movedOntoTheInput);
     },
     true},
};

// A crop whose output leads to its input by a descriptor that names the input once the crop holds
// it fails, on each road that a crop writes by, and leaves the input and every other file as they
// were, never opening the input to write. The tall crop is encoded anew in bands.
TEST(SavesDeathTest, ACropNeverWritesItsInputInPlaceThroughADescriptorsName) {
  struct Road {
    const char* label;
    Bytes jpeg;
    int32_t bottom;
  };
  const Inputs inputs;
  const Road roads[] = {
      {"without loss", inputs.baseline.read(), 70},
      {"encoded anew", inputs.progressive.read(), 70},
      {"encoded anew in bands", makeJpeg(64, 600, "-progressive"), 600},
  };
  for (const Road& road : roads) {
    for (const DescriptorName& name : kDescriptorNames) {
      SCOPED_TRACE(testing::Message() << road.label << ", " << name.label);
      const TempFolder folder;
      const std::string input = folder.path("input.jpg");
      writeFile(input, road.jpeg);
      writeFile(folder.path("other.jpg"), kOldBytes);
      const WriteWatch watch(input);
      const auto cropThroughTheName = [&] {
        const std::string output = name.prepare(folder);
        if (output.empty()) return 2;
        const int cropped = NxCropEncoder(input.c_str(), output.c_str(), 20, 100, 17, road.bottom);
        const bool moved = beforeNextFolderOpen.load() == nullptr && movedOntoTheInput >= 0;
        return name.moves && !moved ? 3 : cropped;
      };
      EXPECT_EXIT(std::_Exit(cropThroughTheName()), testing::ExitedWithCode(0), "");
      EXPECT_TRUE(watch.sawNoWriter());
      EXPECT_TRUE(bytesMatch(readFile(input), road.jpeg));
      EXPECT_TRUE(bytesMatch(readFile(folder.path("other.jpg")), kOldBytes));
      EXPECT_EQ(folder.names(), (std::vector<std::string>{"input.jpg", "other.jpg"}));
    }
  }
}

// The crop knows its input by device and inode together: a file of another file system that has
// the input's inode number is no input, and is written in place like any other file with two
// names.
TEST(SavesDeathTest, ACropTellsItsInputFromAFileWithItsNumberOnAnotherDevice) {
  const TempFolder top;
  const std::string input = top.path("one/input.jpg"), output = top.path("two/output.jpg");
  const std::string otherName = top.path("two/other.jpg");
  const Inputs inputs;
  const Bytes jpeg = inputs.baseline.read();
  const auto cropOntoTheTwin = [&] {
    // Two fresh file systems number their first files alike.
    for (const char* folder : {"one", "two"}) {
      if (mkdir(top.path(folder).c_str(), 0700) != 0) return 2;
    }
    if (!mountsOfItsOwn() || mount("none", top.path("one").c_str(), "tmpfs", 0, nullptr) != 0 ||
        mount("none", top.path("two").c_str(), "tmpfs", 0, nullptr) != 0) {
      return 2;
    }
    writeFile(input, jpeg);
    writeFile(output, kOldBytes);
    struct stat in {
    }, out{};
    if (link(output.c_str(), otherName.c_str()) != 0 || stat(input.c_str(), &in) != 0 ||
        stat(output.c_str(), &out) != 0 || in.st_ino != out.st_ino) {
      return 2;
    }
    const int cropped = NxCropEncoder(input.c_str(), output.c_str(), 20, 100, 17, 70);
    int64_t size = 0;
    uint8_t* block = NxCropEncoderByteArray(jpeg.data(), jpeg.size(), &size, 20, 100, 17, 70);
    const Bytes expected = adopt(block, size);
    return cropped == 1 && readFile(otherName) == expected && readFile(input) == jpeg ? 0 : 1;
  };
  const int result = exitCodeOf(cropOntoTheTwin);
  if (result == 2) GTEST_SKIP() << "this process cannot mount two file systems alike";
  EXPECT_EQ(result, 0);
}

// In a sticky folder that anyone may write, a link is followed and a file there is written only for
// its owner or the folder's, as the kernel's guards of such folders have it.
enum class Who : uint8_t { Caller, FolderOwner, Another };

// What a case plants at `at`: a link to `to`, a pipe that the test reads, or else a file.
struct Planted {
  const char* at;
  Who owner;
  const char* to = nullptr;
  bool pipe = false;
};

enum class Verdict : uint8_t { Refused, Saved };

struct GuardCase {
  const char* label;
  std::vector<Planted> planted;
  const char* path;     // what the save is given
  const char* written;  // what a save writes, after every link
  Verdict verdict;
  // Where the link is a folder of the path: the kernel's guards cover only the link that ends a
  // path, so its own open goes through.
  bool kernelFollows = false;
};

// "shared" is sticky and anyone may write it, "open" anyone may write, "mine" is the caller's,
// and "mine/real.jpg" is the caller's picture that the links name.
const GuardCase kGuardCases[] = {
    {"another's link in a shared folder",
     {{"shared/a.jpg", Who::Another, "../mine/real.jpg"}},
     "shared/a.jpg",
     "mine/real.jpg",
     Verdict::Refused},
    {"another's link to nothing there",
     {{"shared/a.jpg", Who::Another, "../mine/new.jpg"}},
     "shared/a.jpg",
     "mine/new.jpg",
     Verdict::Refused},
    {"the caller's own link there",
     {{"shared/a.jpg", Who::Caller, "../mine/real.jpg"}},
     "shared/a.jpg",
     "mine/real.jpg",
     Verdict::Saved},
    {"the folder owner's link there",
     {{"shared/a.jpg", Who::FolderOwner, "../mine/real.jpg"}},
     "shared/a.jpg",
     "mine/real.jpg",
     Verdict::Saved},
    {"another's link in a folder without the sticky bit",
     {{"open/a.jpg", Who::Another, "../mine/real.jpg"}},
     "open/a.jpg",
     "mine/real.jpg",
     Verdict::Saved},
    {"another's file in a shared folder",
     {{"shared/a.jpg", Who::Another}},
     "shared/a.jpg",
     "shared/a.jpg",
     Verdict::Refused},
    {"the caller's own file there",
     {{"shared/a.jpg", Who::Caller}},
     "shared/a.jpg",
     "shared/a.jpg",
     Verdict::Saved},
    {"the folder owner's file there",
     {{"shared/a.jpg", Who::FolderOwner}},
     "shared/a.jpg",
     "shared/a.jpg",
     Verdict::Saved},
    {"another's pipe there",
     {{"shared/a.jpg", Who::Another, nullptr, true}},
     "shared/a.jpg",
     "shared/a.jpg",
     Verdict::Refused},
    {"a chain whose second link is another's in a shared folder",
     {{"mine/a.jpg", Who::Caller, "../shared/hop.jpg"},
      {"shared/hop.jpg", Who::Another, "../mine/real.jpg"}},
     "mine/a.jpg",
     "mine/real.jpg",
     Verdict::Refused},
    {"another's link in a shared folder as the last folder",
     {{"shared/dir", Who::Another, "../mine"}},
     "shared/dir/real.jpg",
     "mine/real.jpg",
     Verdict::Refused,
     true},
    {"another's link in a shared folder as a folder further up",
     {{"shared/dir", Who::Another, ".."}},
     "shared/dir/mine/real.jpg",
     "mine/real.jpg",
     Verdict::Refused,
     true},
    {"another's link further up, to a new file",
     {{"shared/dir", Who::Another, ".."}},
     "shared/dir/mine/new.jpg",
     "mine/new.jpg",
     Verdict::Refused,
     true},
    {"a link whose text runs through another's folder link",
     {{"mine/a.jpg", Who::Caller, "../shared/dir/real.jpg"},
      {"shared/dir", Who::Another, "../mine"}},
     "mine/a.jpg",
     "mine/real.jpg",
     Verdict::Refused,
     true},
    {"the caller's own link there as a folder",
     {{"shared/dir", Who::Caller, "../mine"}},
     "shared/dir/real.jpg",
     "mine/real.jpg",
     Verdict::Saved,
     true},
    {"the folder owner's link there as a folder",
     {{"shared/dir", Who::FolderOwner, ".."}},
     "shared/dir/mine/real.jpg",
     "mine/real.jpg",
     Verdict::Saved,
     true},
    {"another's link as a folder in a folder without the sticky bit",
     {{"open/dir", Who::Another, "../mine"}},
     "open/dir/real.jpg",
     "mine/real.jpg",
     Verdict::Saved,
     true},
};

constexpr uid_t kFolderOwner = 1001, kAnother = 1002;

// Three folders in one that all can pass through, with a case's links, files and pipes in them.
struct GuardedFolders {
  TempFolder top;
  uid_t caller;
  std::map<std::string, int> readers;  // of each pipe, by its path

  GuardedFolders(const GuardCase& guardCase, uid_t caller) : caller(caller) {
    chmod(top.path().c_str(), 0755);
    make("shared", kFolderOwner, 01777);
    make("open", kFolderOwner, 0777);
    make("mine", caller, 0755);
    writeFile(top.path("mine/real.jpg"), kOldBytes);
    own("mine/real.jpg", caller, 0644);
    for (const Planted& planted : guardCase.planted) {
      const std::string path = top.path(planted.at);
      if (planted.to != nullptr) {
        symlink(planted.to, path.c_str());
      } else if (planted.pipe) {
        mkfifo(path.c_str(), 0666);
        readers[path] = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      } else {
        writeFile(path, kOldBytes);
      }
      own(planted.at, uidOf(planted.owner), 0666);
    }
  }

  GuardedFolders(const GuardedFolders&) = delete;
  GuardedFolders& operator=(const GuardedFolders&) = delete;
  ~GuardedFolders() {
    for (const auto& reader : readers) close(reader.second);
  }

  uid_t uidOf(Who who) const {
    return who == Who::Caller ? caller : who == Who::FolderOwner ? kFolderOwner : kAnother;
  }

  void make(const char* name, uid_t owner, mode_t mode) {
    mkdir(top.path(name).c_str(), mode);
    own(name, owner, mode);
  }

  void own(const char* name, uid_t owner, mode_t mode) {
    const std::string path = top.path(name);
    EXPECT_EQ(lchown(path.c_str(), owner, owner), 0) << name;
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && !S_ISLNK(status.st_mode)) chmod(path.c_str(), mode);
  }

  // Every entry of the three folders: kind, owner, mode, inode, what a link names, and the bytes
  // of a file or what a pipe holds for its reader.
  std::map<std::string, std::string> entries() const {
    std::map<std::string, std::string> entries;
    for (const char* folder : {"shared", "open", "mine"}) {
      for (const auto& entry : std::filesystem::directory_iterator(top.path(folder))) {
        const std::string name = std::string(folder) + "/" + entry.path().filename().string();
        struct stat status {};
        lstat(entry.path().c_str(), &status);
        std::ostringstream line;
        line << std::oct << status.st_mode << std::dec << " " << status.st_uid << ":"
             << status.st_gid << " inode " << status.st_ino;
        if (S_ISLNK(status.st_mode)) {
          line << " -> " << std::filesystem::read_symlink(entry.path()).string();
        } else if (S_ISFIFO(status.st_mode)) {
          int waiting = -1;
          ioctl(readers.at(entry.path().string()), FIONREAD, &waiting);
          line << " holding " << waiting;
        } else {
          const Bytes bytes = readFile(entry.path());
          line << " " << std::string(bytes.begin(), bytes.end());
        }
        entries[name] = line.str();
      }
    }
    return entries;
  }
};

// Runs `save` in a child that has become `caller`, and gives its exit code: what the save
// returned, 2 when the child could not become the caller, or -1 when it was ended.
int exitCodeAs(uid_t caller, const std::function<int()>& save) {
  return exitCodeOf([&] {
    alarm(20);  // a save that waits for a reader fails the case
    if (caller != 0 && (setgid(caller) != 0 || setuid(caller) != 0)) return 2;
    return save();
  });
}

constexpr std::array<const char*, 3> kGuardSettings = {"/proc/sys/fs/protected_symlinks",
                                                       "/proc/sys/fs/protected_regular",
                                                       "/proc/sys/fs/protected_fifos"};

int settingOf(const char* setting) {
  std::ifstream file(setting);
  int value = -1;
  return file >> value ? value : -1;
}

// Whether the kernel's own guards of shared folders are all on now, or all off.
testing::AssertionResult kernelGuardsAre(bool on) {
  for (const char* setting : kGuardSettings) {
    const int value = settingOf(setting);
    if (value < 0 || (value > 0) != on) {
      return testing::AssertionFailure()
             << setting << " is " << value << " where " << (on ? "all are on" : "all are off");
    }
  }
  return testing::AssertionSuccess();
}

// Turns the kernel's guards of shared folders on or off while it lives, and then back as they
// were. Where they cannot be set, it says why. The settings are the whole machine's, so it holds
// a lock of them meanwhile, which tests/bindings/api/kernel_guards.sh takes too: a run of the
// suite in another build waits rather than sets them meanwhile.
class KernelGuardsSet {
 public:
  explicit KernelGuardsSet(bool on) : lock_(::open(kGuardSettings[0], O_RDONLY | O_CLOEXEC)) {
    if (lock_ < 0 || flock(lock_, LOCK_EX) != 0) {
      why_ = std::string(kGuardSettings[0]) + " cannot be locked: " + std::strerror(errno);
      return;
    }
    for (const char* setting : kGuardSettings) {
      const int usual = settingOf(setting);
      if (usual < 0) {
        why_ = std::string(setting) + " cannot be read";
        return;
      }
      if ((usual > 0) == on) continue;
      if (!write(setting, on ? 1 : 0)) {
        why_ = std::string(setting) + " cannot be set: " + std::strerror(errno);
        return;
      }
      changed_.emplace_back(setting, usual);
    }
  }

  KernelGuardsSet(const KernelGuardsSet&) = delete;
  KernelGuardsSet& operator=(const KernelGuardsSet&) = delete;
  ~KernelGuardsSet() {
    for (const auto& [setting, usual] : changed_) write(setting, usual);
    if (lock_ >= 0) close(lock_);
  }

  // Empty where the guards are as asked.
  const std::string& why() const { return why_; }

 private:
  static bool write(const char* setting, int value) {
    const int file = ::open(setting, O_WRONLY | O_CLOEXEC);
    const std::string text = std::to_string(value);
    const bool written = file >= 0 && ::write(file, text.data(), text.size()) == std::ssize(text);
    if (file >= 0) close(file);
    return written;
  }

  int lock_;
  std::vector<std::pair<const char*, int>> changed_;
  std::string why_;
};

// The caller, and whether the kernel's guards are on meanwhile. ctest runs the forms one at a
// time, and puts back after them the settings that it found before them, even where a form dies
// or runs out of time (tests/CMakeLists.txt).
class SharedFolders : public testing::TestWithParam<std::tuple<uid_t, bool>> {};

INSTANTIATE_TEST_SUITE_P(AsRootAndAsAnother, SharedFolders,
                         testing::Combine(testing::Values(0, kNobody), testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == 0 ? "root" : "nobody") +
                                  (std::get<1>(info.param) ? "WithGuards" : "WithoutGuards");
                         });

// Each save either writes through every link, changing nothing but the bytes of what it writes, or
// fails and leaves the folders exactly as they were, whatever the kernel's guards are. The kernel's
// own open is held to the same cases where they are on, but for the links that it leaves alone;
// where they are off, it opens every case, since whatever it reaches the caller may write.
TEST_P(SharedFolders, AreSavedIntoOnlyWhereTheKernelsGuardsAllow) {
  if (getuid() != 0) GTEST_SKIP() << "only root can plant the files of other users and become one";
  const auto [caller, guardsOn] = GetParam();
  const KernelGuardsSet guards(guardsOn);
  if (!guards.why().empty()) GTEST_SKIP() << guards.why();
  Inputs inputs;
  for (const TempFile* source : {&inputs.baseline, &inputs.progressive}) {
    chmod(source->c_str(), 0644);  // the crops read them as the caller
  }
  const std::vector<Save> saves = inputs.saves();
  std::vector<Bytes> expected;
  for (const Save& save : saves) expected.push_back(save.inMemory());
  for (const GuardCase& guardCase : kGuardCases) {
    const int result = guardCase.verdict == Verdict::Saved ? 1 : 0;
    {
      const GuardedFolders folders(guardCase, caller);
      const std::string path = folders.top.path(guardCase.path);
      ASSERT_TRUE(kernelGuardsAre(guardsOn)) << guardCase.label;
      const int opened = exitCodeAs(caller, [&] {
        return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) >= 0 ? 1 : 0;
      });
      ASSERT_TRUE(kernelGuardsAre(guardsOn)) << guardCase.label;
      EXPECT_EQ(opened, guardsOn && !guardCase.kernelFollows ? result : 1)
          << guardCase.label << ": the kernel differs";
    }
    for (size_t index = 0; index < saves.size(); ++index) {
      SCOPED_TRACE(testing::Message() << saves[index].name << ", " << guardCase.label);
      const GuardedFolders folders(guardCase, caller);
      const std::map<std::string, std::string> before = folders.entries();
      const std::string path = folders.top.path(guardCase.path);
      const int saved = exitCodeAs(caller, [&] { return saves[index].toFile(path.c_str()); });
      std::map<std::string, std::string> after = folders.entries();
      if (saved != result) {
        ADD_FAILURE() << "the save gave " << saved;
        continue;
      }
      if (guardCase.verdict == Verdict::Saved) {
        EXPECT_TRUE(bytesMatch(readFile(folders.top.path(guardCase.written)), expected[index]));
        // A replaced file keeps its kind, owner and mode, though not its inode or bytes.
        const auto kept = [](const std::string& line) {
          return line.substr(0, line.find(" inode"));
        };
        EXPECT_EQ(kept(after.at(guardCase.written)), kept(before.at(guardCase.written)));
        after.at(guardCase.written) = before.at(guardCase.written);
      }
      EXPECT_EQ(after, before);
    }
  }
}

}  // namespace
}  // namespace nalvo::test
