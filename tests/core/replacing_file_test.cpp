// A save replaces its target whole or not at all, and writes in place only where it must.
#include "core/replacing_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "support/files.h"

namespace nalvo::test {
namespace {

using testing::ElementsAre;

const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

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
      ASSERT_TRUE(save(path, whole));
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

TEST(ReplacingFile, GivesANewFileTheModeThatCreatingItWouldGive) {
  const TempFolder folder;
  const mode_t usual = umask(027);
  ASSERT_TRUE(save(folder.path("a.jpg"), true));
  umask(usual);
  EXPECT_EQ(statusOf(folder.path("a.jpg")).st_mode & 07777, 0640);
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

  // A link to nothing yet is followed as fopen would follow it.
  ASSERT_EQ(symlink(there.path("new.jpg").c_str(), here.path("ahead.jpg").c_str()), 0);
  ASSERT_TRUE(save(here.path("ahead.jpg"), true));
  EXPECT_EQ(readFile(there.path("new.jpg")), kNew);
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

  // Both names of a file with two see what is written.
  writeFile(folder.path("one.jpg"), kOld);
  ASSERT_EQ(link(folder.path("one.jpg").c_str(), folder.path("two.jpg").c_str()), 0);
  ASSERT_TRUE(save(folder.path("one.jpg"), true));
  EXPECT_EQ(readFile(folder.path("two.jpg")), kNew);
  EXPECT_THAT(folder.names(), ElementsAre("one.jpg", "pipe", "two.jpg"));

  // Where writing in place is refused, they are replaced all the same.
  ASSERT_TRUE(save(folder.path("one.jpg"), false, ReplacingFile::InPlace::Refused));
  ASSERT_TRUE(save(folder.path("two.jpg"), true, ReplacingFile::InPlace::Refused));
  EXPECT_EQ(statusOf(folder.path("two.jpg")).st_nlink, 1);
  EXPECT_THAT(folder.names(), ElementsAre("one.jpg", "pipe", "two.jpg"));
}

constexpr uid_t kNobody = 65534;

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

// The file of another, which anyone may write.
bool fileOfAnother(const TempFolder& folder) {
  const std::string path = folder.path("theirs.jpg");
  const ino_t before = statusOf(path).st_ino;
  return save(path, true) && readFile(path) == kNew && statusOf(path).st_ino == before &&
         statusOf(path).st_uid == 0 && folder.names().size() == 1;
}

TEST(ReplacingFileDeathTest, FollowsThePermissionsThatWritingInPlaceWould) {
  for (const auto check : {folderThatCannotBeWritten, fileThatCannotBeWritten}) {
    const TempFolder folder;
    EXPECT_EXIT(std::_Exit(asNobody(folder, check)), testing::ExitedWithCode(0), "");
  }
}

TEST(ReplacingFileDeathTest, KeepsTheOwnerOrWritesInPlace) {
  if (getuid() != 0) GTEST_SKIP() << "only root can make a file of another";
  const TempFolder folder;
  const std::string path = folder.path("a.jpg");
  writeFile(path, kOld);
  ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  const ino_t before = statusOf(path).st_ino;
  ASSERT_TRUE(save(path, true));
  EXPECT_NE(statusOf(path).st_ino, before);
  EXPECT_EQ(statusOf(path).st_uid, kNobody);
  EXPECT_EQ(statusOf(path).st_gid, kNobody);

  unlink(path.c_str());
  writeFile(folder.path("theirs.jpg"), kOld);
  chmod(folder.path("theirs.jpg").c_str(), 0666);
  EXPECT_EXIT(std::_Exit(asNobody(folder, fileOfAnother)), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace nalvo::test
