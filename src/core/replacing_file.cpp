// Saving beside the target and renaming over it.
#include "core/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "nalvo/os.h"

namespace nalvo {
namespace {

using Name = ReplacingFile::Name;

// Unreachable: where fopen fails, or would with the guards of shared folders on.
enum class Target : uint8_t { Missing, Replaceable, Shared, NoPlainFile, Unreachable };

// The new file gets this less the umask, and the folder's default ACL, as fopen would give it.
constexpr mode_t kNewFileMode = 0666;
// A file that is to replace another is its owner's alone until it takes the other's mode.
constexpr mode_t kReplacementMode = 0600;
// What writing to a file takes away, unless root writes.
constexpr mode_t kSetIdBits = S_ISUID | S_ISGID;
constexpr int kNameTries = 64;
// As many as the kernel follows in one path.
constexpr int kLinkHops = 40;
// A folder held only to make, rename and remove files in it, which needs no right to read it.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Tells temporaries of one process apart; O_EXCL settles any clash with another's.
std::atomic<uint32_t> temporariesMade{0};

// Opens the folder of `path`, all before its last slash, relative to `base`, and copies into
// `name` what follows the slash. -1 when the folder cannot be opened or the name is empty or too
// long to be one.
int openFolderOf(int base, const char* path, Name& name) {
  const char* slash = std::strrchr(path, '/');
  const char* last = slash != nullptr ? slash + 1 : path;
  const size_t length = std::strlen(last);
  if (length == 0 || length >= sizeof name) return -1;
  std::memcpy(name, last, length + 1);
  if (slash == nullptr) return openat(base, ".", kFolderFlags);
  if (slash == path) return openat(base, "/", kFolderFlags);
  char folder[PATH_MAX];
  const auto folderLength = static_cast<size_t>(slash - path);
  if (folderLength >= sizeof folder) return -1;
  std::memcpy(folder, path, folderLength);
  folder[folderLength] = '\0';
  return openat(base, folder, kFolderFlags);
}

// In a sticky folder that anyone may write, such as /tmp, the kernel can guard its users from one
// another: it follows a link there, and opens a file there to write it, only for the entry's owner
// or the folder's. Saves that follow links and replace files by hand keep both rules, whether the
// system turns them on or not, since a library cannot count on the settings. True when `entry` in
// `folder` is one that the rules keep from this process.
bool guardedFrom(int folder, const struct stat& entry) {
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  struct stat holder {};
  if (fstat(folder, &holder) != 0) return true;
  return (holder.st_mode & kShared) == kShared && entry.st_uid != geteuid() &&
         entry.st_uid != holder.st_uid;
}

Target kindOf(int folder, const Name& name, const struct stat& entry) {
  if (!S_ISREG(entry.st_mode)) return Target::NoPlainFile;
  if (guardedFrom(folder, entry)) return Target::Unreachable;
  // A file that fopen could not truncate must not be replaced either. The probe opens just the
  // entry that was looked at, never a link put in its place since, nor a pipe, which would wait
  // for a reader.
  const int probe = openat(folder, name, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (probe < 0) return Target::Unreachable;
  struct stat probed {};
  const bool same =
      fstat(probe, &probed) == 0 && probed.st_dev == entry.st_dev && probed.st_ino == entry.st_ino;
  close(probe);
  if (!same) return Target::Unreachable;
  return entry.st_nlink > 1 ? Target::Shared : Target::Replaceable;
}

// Follows the links that `name` in `folder` may be, moving both to the entry that writing to the
// path reaches, which may be missing. `old` receives the status of a file found there.
Target findTarget(int& folder, Name& name, struct stat& old) {
  for (int hop = 0; hop <= kLinkHops; ++hop) {
    struct stat entry {};
    if (fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT ? Target::Missing : Target::Unreachable;
    }
    if (!S_ISLNK(entry.st_mode)) {
      old = entry;
      return kindOf(folder, name, entry);
    }
    if (guardedFrom(folder, entry)) return Target::Unreachable;
    char pointsTo[PATH_MAX];
    const ssize_t length = readlinkat(folder, name, pointsTo, sizeof pointsTo);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof pointsTo)) return Target::Unreachable;
    pointsTo[length] = '\0';
    // A relative link counts from the folder that holds it.
    const int next = openFolderOf(folder, pointsTo, name);
    close(folder);
    folder = next;
    if (folder < 0) return Target::Unreachable;
  }
  return Target::Unreachable;
}

// The most bytes in one name in the folder.
size_t longestName(int folder) {
  const long limit = fpathconf(folder, _PC_NAME_MAX);
  return limit > 0 && limit < NAME_MAX ? static_cast<size_t>(limit) : NAME_MAX;
}

// Names in `temporary` a hidden file beside `name` that no other save of this process uses: a dot,
// as much of `name` as fits, cut between UTF-8 characters, and the process and a count.
bool nameBeside(const Name& name, size_t longest, Name& temporary) {
  char tag[24];
  const unsigned number = temporariesMade.fetch_add(1, std::memory_order_relaxed);
  const int tagLength =
      std::snprintf(tag, sizeof tag, ".%x-%x", static_cast<unsigned>(getpid()), number);
  if (tagLength < 0 || static_cast<size_t>(tagLength) >= longest) return false;
  size_t kept = std::min(std::strlen(name), longest - 1 - static_cast<size_t>(tagLength));
  while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  std::snprintf(temporary, sizeof temporary, ".%.*s%s", static_cast<int>(kept), name, tag);
  return true;
}

// Creates the file `temporary` beside `name` in `folder`; -1 with errno set when it cannot.
int createBeside(int folder, const Name& name, mode_t mode, Name& temporary) {
  const size_t longest = longestName(folder);
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    if (!nameBeside(name, longest, temporary)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int file =
        openat(folder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (file >= 0 || errno != EEXIST) return file;
  }
  return -1;
}

// Gives a new file the owner, group and mode but the set-ID bits of the one it replaces. False
// when the owner or group cannot be kept.
bool takeOver(int file, const struct stat& old) {
  struct stat made {};
  const bool ownerKept =
      fstat(file, &made) == 0 && ((made.st_uid == old.st_uid && made.st_gid == old.st_gid) ||
                                  fchown(file, old.st_uid, old.st_gid) == 0);
  fchmod(file, old.st_mode & 07777 & ~kSetIdBits);  // Some file systems have no modes.
  return ownerKept;
}

}  // namespace

// A stream into a new file beside the target, which is to take over from `old` when there is one,
// or a failure with nothing left behind.
ReplacingFile::Start ReplacingFile::startBeside(const struct stat* old) {
  const int file = createBeside(folder_, name_, old ? kReplacementMode : kNewFileMode, temporary_);
  if (file < 0) {
    temporary_[0] = '\0';
    return errno == EACCES || errno == EPERM ? Start::FolderRefuses : Start::Failed;
  }
  const bool ownerKept = old == nullptr || takeOver(file, *old);
  if (ownerKept) stream_ = fdopen(file, "wb");
  if (stream_ != nullptr) {
    const mode_t mode = old != nullptr ? old->st_mode & 07777 : 0;
    setIdMode_ = (mode & kSetIdBits) != 0 ? mode : 0;
    return Start::Started;
  }
  close(file);
  unlinkat(folder_, temporary_, 0);
  temporary_[0] = '\0';
  return ownerKept ? Start::Failed : Start::OwnerLost;
}

void ReplacingFile::closeFolder() {
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
}

bool ReplacingFile::open(const char* path, InPlace inPlace) {
  keep(false);
  if (path == nullptr) return false;
  struct stat old {};
  folder_ = openFolderOf(AT_FDCWD, path, name_);
  const Target target = folder_ < 0 ? Target::Unreachable : findTarget(folder_, name_, old);
  Start start = Start::Failed;
  if (target == Target::Missing) start = startBeside(nullptr);
  if (target == Target::Replaceable) start = startBeside(&old);
  if (start == Start::Started) return true;
  closeFolder();
  // Writing in place is the way out only where the file is shared, its owner is not ours to give,
  // or its folder takes no new file.
  const bool onlyInPlace = target == Target::NoPlainFile || target == Target::Shared ||
                           (target == Target::Replaceable &&
                            (start == Start::FolderRefuses || start == Start::OwnerLost));
  if (!onlyInPlace || inPlace == InPlace::Refused) return false;
  stream_ = NALVODRUV_OsFopen(path, "wb");
  return stream_ != nullptr;
}

bool ReplacingFile::keep(bool whole) {
  FILE* stream = std::exchange(stream_, nullptr);
  if (stream == nullptr) {
    closeFolder();
    return false;
  }
  if (temporary_[0] == '\0') return NALVODRUV_OsFclose(stream) == 0 && whole;
  // Only what is on the disk may take the old file's place, or a crash could leave an empty file
  // under the name.
  bool kept = whole && std::fflush(stream) == 0;
  // Writing took any set-ID bits away, so they come after the data.
  if (kept && setIdMode_ != 0) fchmod(fileno(stream), setIdMode_);
  kept = kept && fsync(fileno(stream)) == 0;
  kept = NALVODRUV_OsFclose(stream) == 0 && kept;
  kept = kept && renameat(folder_, temporary_, folder_, name_) == 0;
  if (!kept) unlinkat(folder_, temporary_, 0);
  temporary_[0] = '\0';
  setIdMode_ = 0;
  closeFolder();
  return kept;
}

}  // namespace nalvo
