// Saving beside the target and renaming over it.
#include "core/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#if !defined(__ANDROID__)
#include <sys/random.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "nalvo/os.h"

namespace nalvo {
namespace {

using Name = ReplacingFile::Name;

// Unreachable: where fopen fails, or would with the guards of shared folders on. Reached: what a
// link in /proc leads to, which has no folder of its own to save beside it.
enum class Target : uint8_t { Missing, Replaceable, Shared, NoPlainFile, Reached, Unreachable };

// The new file gets this less the umask, and the folder's default ACL, as fopen would give it.
constexpr mode_t kNewFileMode = 0666;
// A file that is to replace another is its owner's alone until it takes the other's mode.
constexpr mode_t kReplacementMode = 0600;
// What writing to a file takes away, unless root writes.
constexpr mode_t kSetIdBits = S_ISUID | S_ISGID;
// Random letters in a temporary name: 72 bits, which no other user can guess, let alone plant.
constexpr size_t kRandomLetters = 12;
// A name clashes only by chance, so a few tries are plenty.
constexpr int kNameTries = 64;
// As many as the kernel follows in one path.
constexpr int kLinkHops = 40;
// A folder held only to make, rename and remove files in it, which needs no right to read it.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// What statfs calls the file system of /proc.
constexpr unsigned long kProcFileSystem = 0x9fa0;

// In a sticky folder that anyone may write, such as /tmp, the kernel can guard its users from one
// another: it follows a link there, and opens a file or a pipe there to write it, only for the
// entry's owner or the folder's. Saves that follow links and replace files by hand keep these
// rules, whether the system turns them on or not, since a library cannot count on the settings,
// and hold devices and sockets to them too. True when `entry` in `folder` is one that the rules
// keep from this process.
bool guardedFrom(int folder, const struct stat& entry) {
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  struct stat holder {};
  if (fstat(folder, &holder) != 0) return true;
  return (holder.st_mode & kShared) == kShared && entry.st_uid != geteuid() &&
         entry.st_uid != holder.st_uid;
}

// Whether `folder` is in /proc, whose links name what a process holds, a descriptor or a folder,
// rather than a path: only the kernel can follow them.
bool inProc(int folder) {
  struct statfs system {};
  return fstatfs(folder, &system) == 0 &&
         static_cast<unsigned long>(system.f_type) == kProcFileSystem;
}

// How a path goes on at a link that it meets.
enum class Link : uint8_t { ByText, ByKernel, Refused };

// Looks at the link `name` in `folder`, whose status is `link`, as one more of those that a path
// follows, and reads its text into `text` where the path goes on there.
Link lookAtLink(int folder, const char* name, const struct stat& link, int& followed,
                char (&text)[PATH_MAX]) {
  if (++followed > kLinkHops) return Link::Refused;
  if (inProc(folder)) return Link::ByKernel;
  if (guardedFrom(folder, link)) return Link::Refused;
  const ssize_t length = readlinkat(folder, name, text, sizeof text);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof text)) return Link::Refused;
  text[length] = '\0';
  return Link::ByText;
}

int openFolderPath(int from, const char* path, int& followed);

// Opens the folder `name` in `folder`. A link there is followed by its text, held to the guards
// of shared folders like any other, unless the kernel must follow it. -1 where it names no folder.
int openSubfolder(int folder, const char* name, int& followed) {
  const int next = openat(folder, name, kFolderFlags | O_NOFOLLOW);
  if (next >= 0 || (errno != ENOTDIR && errno != ELOOP)) return next;
  struct stat entry {};
  if (fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(entry.st_mode)) {
    return -1;
  }
  char text[PATH_MAX];
  switch (lookAtLink(folder, name, entry, followed, text)) {
    case Link::ByText:
      return openFolderPath(folder, text, followed);
    case Link::ByKernel:
      return openat(folder, name, kFolderFlags);
    case Link::Refused:
      break;
  }
  return -1;
}

// Opens the folder that `path` names, from `from` where it is relative, a folder at a time, so that
// every link on the way is looked at: ".", ".." and mount points are the kernel's, as in any path.
int openFolderPath(int from, const char* path, int& followed) {
  int folder = openat(from, path[0] == '/' ? "/" : ".", kFolderFlags);
  for (const char* part = path; folder >= 0 && *part != '\0';) {
    const size_t length = std::strcspn(part, "/");
    if (length > 0) {
      Name name;
      int next = -1;
      if (length < sizeof name) {
        std::memcpy(name, part, length);
        name[length] = '\0';
        next = openSubfolder(folder, name, followed);
      }
      close(folder);
      folder = next;
    }
    part += length;
    while (*part == '/') ++part;
  }
  return folder;
}

// Opens the folder of `path`, all before its last slash, from `from` where it is relative, and
// copies into `name` what follows the slash. -1 when the folder cannot be opened or the name is
// empty or too long to be one. `path` has fewer than PATH_MAX bytes.
int openFolderOf(int from, const char* path, Name& name, int& followed) {
  const char* slash = std::strrchr(path, '/');
  const char* last = slash != nullptr ? slash + 1 : path;
  const size_t length = std::strlen(last);
  if (length == 0 || length >= sizeof name) return -1;
  std::memcpy(name, last, length + 1);
  if (slash == nullptr) return openat(from, ".", kFolderFlags);
  char folder[PATH_MAX];
  const auto folderLength = static_cast<size_t>(last - path);
  std::memcpy(folder, path, folderLength);
  folder[folderLength] = '\0';
  return openFolderPath(from, folder, followed);
}

// What a save may do with the existing `entry` in `folder`, which is no link.
Target kindOf(int folder, const struct stat& entry) {
  if (guardedFrom(folder, entry)) return Target::Unreachable;
  if (!S_ISREG(entry.st_mode)) return Target::NoPlainFile;
  return entry.st_nlink > 1 ? Target::Shared : Target::Replaceable;
}

// Opens to write the very entry that was looked at, `examined` as `name` in `folder`, or gives -1:
// never a link or another entry put in its place since. Only what was a pipe when looked at may
// hold the open until a reader comes, as fopen would; any other entry that has become a pipe
// fails at once. The descriptor blocks again once it proves to be the entry. A link of /proc that
// was looked at through is opened through, the kernel following it, to what it leads to now.
int openExamined(int folder, const Name& name, const struct stat& examined, Target target) {
  const int waiting = S_ISFIFO(examined.st_mode) ? 0 : O_NONBLOCK;
  const int following = target == Target::Reached ? 0 : O_NOFOLLOW;
  const int entry = openat(folder, name, O_WRONLY | O_CLOEXEC | O_NOCTTY | following | waiting);
  if (entry < 0) return -1;
  struct stat opened {};
  const int flags = fcntl(entry, F_GETFL);
  if (fstat(entry, &opened) == 0 && opened.st_dev == examined.st_dev &&
      opened.st_ino == examined.st_ino && flags != -1 &&
      fcntl(entry, F_SETFL, flags & ~O_NONBLOCK) == 0) {
    return entry;
  }
  close(entry);
  return -1;
}

// A stream that writes the opened entry in place, emptied first where it is a file, as fopen(path,
// "wb") empties one. Null, with the entry closed, when there is none to be had.
FILE* streamInPlace(int entry, const struct stat& examined) {
  FILE* stream = fdopen(entry, "wb");
  if (stream == nullptr) {
    close(entry);
    return nullptr;
  }
  if (S_ISREG(examined.st_mode) && ftruncate(entry, 0) != 0) {
    NALVODRUV_OsFclose(stream);
    return nullptr;
  }
  return stream;
}

// Follows the links that `name` in `folder` may be, moving both to the entry that writing to the
// path reaches, which may be missing. `old` receives the status of an entry found there. Where a
// link of /proc ends the way, `old` is what it leads to, and `name` in `folder` stays that link.
Target findTarget(int& folder, Name& name, struct stat& old, int& followed) {
  while (true) {
    struct stat entry {};
    if (fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT ? Target::Missing : Target::Unreachable;
    }
    if (!S_ISLNK(entry.st_mode)) {
      old = entry;
      return kindOf(folder, entry);
    }
    char pointsTo[PATH_MAX];
    switch (lookAtLink(folder, name, entry, followed, pointsTo)) {
      case Link::ByText:
        break;
      case Link::ByKernel:
        return fstatat(folder, name, &old, 0) == 0 ? Target::Reached : Target::Unreachable;
      case Link::Refused:
        return Target::Unreachable;
    }
    // A relative link counts from the folder that holds it.
    const int next = openFolderOf(folder, pointsTo, name, followed);
    close(folder);
    folder = next;
    if (folder < 0) return Target::Unreachable;
  }
}

// The most bytes in one name in the folder.
size_t longestName(int folder) {
  const long limit = fpathconf(folder, _PC_NAME_MAX);
  return limit > 0 && limit < NAME_MAX ? static_cast<size_t>(limit) : NAME_MAX;
}

// Fills `bytes` from the system's random source; false, with errno set, when it has none.
bool drawRandom(std::span<uint8_t> bytes) {
#if defined(__ANDROID__)
  arc4random_buf(bytes.data(), bytes.size());
  return true;
#else
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t drawn = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (drawn < 0 && errno != EINTR) return false;
    if (drawn > 0) filled += static_cast<size_t>(drawn);
  }
  return true;
#endif
}

// Names in `temporary` a hidden file beside `name` that no other user can foresee: a dot, as much
// of `name` as fits, cut between UTF-8 characters, a dot and random letters. False, with errno
// set, when no such name fits or nothing random can be had.
bool nameBeside(const Name& name, size_t longest, Name& temporary) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  static_assert(sizeof kLetters - 1 == 64, "six random bits a letter");
  constexpr size_t kTagLength = 1 + kRandomLetters;
  if (kTagLength >= longest) {
    errno = ENAMETOOLONG;
    return false;
  }
  uint8_t drawn[kRandomLetters];
  if (!drawRandom(drawn)) return false;
  char tag[kTagLength + 1] = {'.'};
  for (size_t index = 0; index < kRandomLetters; ++index) {
    tag[1 + index] = kLetters[drawn[index] % (sizeof kLetters - 1)];
  }
  size_t kept = std::min(std::strlen(name), longest - 1 - kTagLength);
  while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  std::snprintf(temporary, sizeof temporary, ".%.*s%s", static_cast<int>(kept), name, tag);
  return true;
}

// Creates the file `temporary` beside `name` in `folder`; -1 with errno set when it cannot.
int createBeside(int folder, const Name& name, mode_t mode, Name& temporary) {
  const size_t longest = longestName(folder);
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    if (!nameBeside(name, longest, temporary)) return -1;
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
  if (path == nullptr || strnlen(path, PATH_MAX) == PATH_MAX) return false;
  struct stat old {};
  int followed = 0;
  folder_ = openFolderOf(AT_FDCWD, path, name_, followed);
  const Target target =
      folder_ < 0 ? Target::Unreachable : findTarget(folder_, name_, old, followed);
  if (target == Target::Missing) {
    startBeside(nullptr);
  } else if (target == Target::Replaceable ||
             ((target == Target::Shared || target == Target::NoPlainFile ||
               target == Target::Reached) &&
              inPlace == InPlace::Allowed)) {
    // A file that fopen could not open to write must not be replaced either. The entry stays open
    // for writing in place, so that nothing put at its name since is ever written.
    const int entry = openExamined(folder_, name_, old, target);
    const Start start = entry < 0                       ? Start::Failed
                        : target == Target::Replaceable ? startBeside(&old)
                                                        : Start::Skipped;
    // Writing in place is the way out only where the entry is no plain file, is shared or has no
    // folder to be saved beside, where its owner is not ours to give, or its folder takes no new
    // file. Nor is a file that this thread reads meanwhile written in place, by whatever name the
    // path reached it: `old` is what the open has proved to hold.
    const bool onlyInPlace =
        start == Start::Skipped || start == Start::FolderRefuses || start == Start::OwnerLost;
    if (onlyInPlace && inPlace == InPlace::Allowed && !SourceGuard::covers(old)) {
      stream_ = streamInPlace(entry, old);
    } else if (entry >= 0) {
      close(entry);
    }
  }
  if (temporary_[0] == '\0') closeFolder();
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

namespace {

// The innermost guard of this thread; each links to the one that it hides.
constinit thread_local const SourceGuard* innermostGuard = nullptr;

}  // namespace

SourceGuard::SourceGuard(int descriptor) : outer_(std::exchange(innermostGuard, this)) {
  struct stat held {};
  if (fstat(descriptor, &held) != 0) return;
  known_ = true;
  device_ = held.st_dev;
  inode_ = held.st_ino;
}

SourceGuard::~SourceGuard() { innermostGuard = outer_; }

bool SourceGuard::covers(const struct stat& file) {
  for (const SourceGuard* guard = innermostGuard; guard != nullptr; guard = guard->outer_) {
    if (!guard->known_ || (guard->device_ == file.st_dev && guard->inode_ == file.st_ino)) {
      return true;
    }
  }
  return false;
}

}  // namespace nalvo
