// Saving beside the target and renaming over it.
#include "core/replacing_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/stat.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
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

#include "core/descriptor_link.h"
#include "core/file_takeover.h"
#include "core/path_walk.h"
#include "nalvo/os.h"

namespace nalvo {
namespace {

using Name = ReplacingFile::Name;

#if !defined(F_SEAL_FUTURE_WRITE)
constexpr int F_SEAL_FUTURE_WRITE = 0x0010;  // from Linux 5.1 on
#endif

// The new file gets this less the umask, and the folder's default ACL, as fopen would give it.
constexpr mode_t kNewFileMode = 0666;
// A file that is to replace another is its owner's alone until it takes the other's mode.
constexpr mode_t kReplacementMode = 0600;
// Random letters in a temporary name: 72 bits, which no other user can guess, let alone plant.
constexpr size_t kRandomLetters = 12;
// A name clashes only by chance, so a few tries are plenty.
constexpr int kNameTries = 64;
// Saves of one name replace its file one after another, each between another's look and check,
// so a save looks again this many times in all before it gives way.
constexpr int kLooks = 8;

// Whether `name` in `folder` holds another entry than `examined` by now, or none. An entry made
// once `examined` was gone may have been given its inode number, but not its kind.
bool takenByAnother(int folder, const Name& name, const struct stat& examined) {
  struct stat now {};
  if (fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  return now.st_dev != examined.st_dev || now.st_ino != examined.st_ino ||
         (now.st_mode & S_IFMT) != (examined.st_mode & S_IFMT);
}

// Opens to write the very entry that was looked at, `examined` as `name` in `folder`, or gives -1:
// never a link or another entry put in its place since. Only what was a pipe when looked at may
// hold the open until a reader comes, as fopen would; any other entry that has become a pipe
// fails at once. The descriptor blocks again once it proves to be the entry. A link of /proc that
// was looked at through is opened through, the kernel following it, to what it leads to now.
// Another entry met there fails the open with EAGAIN. `replaced` is set where the open failed
// since the name no longer holds that entry: another has taken its place, a link, an entry of
// another kind or a file, as another save of the same name leaves, or none has.
int openExamined(int folder, const Name& name, const struct stat& examined, Target target,
                 bool* replaced = nullptr) {
  const int waiting = S_ISFIFO(examined.st_mode) ? 0 : O_NONBLOCK;
  const int following = target == Target::Reached ? 0 : O_NOFOLLOW;
  const int entry = openat(folder, name, O_WRONLY | O_CLOEXEC | O_NOCTTY | following | waiting);
  if (entry < 0) {
    const int error = errno;
    if (replaced != nullptr) *replaced = takenByAnother(folder, name, examined);
    errno = error;
    return -1;
  }
  int error = EAGAIN;  // another entry has taken the name since it was looked at
  struct stat opened {};
  if (fstat(entry, &opened) == 0 && opened.st_dev == examined.st_dev &&
      opened.st_ino == examined.st_ino) {
    const int flags = fcntl(entry, F_GETFL);
    if (flags != -1 && fcntl(entry, F_SETFL, flags & ~O_NONBLOCK) == 0) return entry;
    error = errno;
  } else if (replaced != nullptr) {
    *replaced = true;
  }
  close(entry);
  errno = error;
  return -1;
}

// Whether the seals of a memory file forbid writing it anew: emptying it first would lose what it
// holds to a save that cannot succeed.
bool sealedAgainstWriting(int entry) {
  const int seals = fcntl(entry, F_GET_SEALS);
  return seals > 0 && (seals & (F_SEAL_WRITE | F_SEAL_FUTURE_WRITE | F_SEAL_GROW)) != 0;
}

// A stream that writes the opened entry in place, emptied first where it is a file, as fopen(path,
// "wb") empties one. Null, with the entry closed, when there is none to be had.
FILE* streamInPlace(int entry, const struct stat& examined) {
  FILE* stream =
      S_ISREG(examined.st_mode) && sealedAgainstWriting(entry) ? nullptr : fdopen(entry, "wb");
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

// Makes something under a hidden name beside `name` in `folder`, which `make` makes under the name
// that it is given: a file or a link, or -1 with errno set, EEXIST where the name is taken. Gives
// what `make` gave, with the name in `temporary`.
template <typename Make>
int underNameBeside(int folder, const Name& name, Name& temporary, Make make) {
  const size_t longest = longestName(folder);
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    if (!nameBeside(name, longest, temporary)) return -1;
    const int made = make(static_cast<const char*>(temporary));
    if (made >= 0 || errno != EEXIST) return made;
  }
  return -1;
}

// What an open of an unnamed file fails with where the file system or the kernel has none.
bool meansNoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// This thread's umask, read where reading it changes nothing; -1 where /proc does not say.
int currentUmask() {
  const int status = ::open("/proc/thread-self/status", O_RDONLY | O_CLOEXEC);
  if (status < 0) return -1;
  char text[256];  // the line comes second, after a name of at most 64 bytes
  const ssize_t length = read(status, text, sizeof text - 1);
  close(status);
  if (length <= 0) return -1;
  text[length] = '\0';
  const char* line = std::strstr(text, "\nUmask:");
  if (line == nullptr) return -1;
  const char* digits = line + std::strlen("\nUmask:");
  char* end = nullptr;
  const long mask = std::strtol(digits, &end, 8);
  return end != digits && mask >= 0 && mask <= 0777 ? static_cast<int>(mask) : -1;
}

// Whether the new unnamed `file` in `folder` has the mode that creating it by name gives, or has
// now been given it: kNewFileMode less the umask, or what the folder's default ACL allows. Older
// kernels take no umask from an unnamed file on a file system without ACLs, and leave it the whole
// kNewFileMode. False where the umask or the folder's ACL cannot be read to tell.
bool hasCreationMode(int folder, int file) {
  struct stat made {};
  if (fstat(file, &made) != 0) return false;
  if ((made.st_mode & 07777) != kNewFileMode) return true;  // the umask or an ACL took its share
  const int mask = currentUmask();
  if (mask < 0) return false;
  if ((kNewFileMode & static_cast<mode_t>(mask)) == 0) return true;
  // The folder's ACL is asked through its link in /proc only where that leads to the folder held.
  const DescriptorLink folderLink(folder);
  if (!folderLink.leadsToHeld()) return false;
  if (getxattr(folderLink.text(), "system.posix_acl_default", nullptr, 0) > 0) return true;
  return fchmod(file, kNewFileMode & ~static_cast<mode_t>(mask)) == 0;
}

// A file in `folder` that has no name until it is linked to one, whole, so that a save that ends
// before, killed or not, leaves nothing; a new one (`isNew`) has the mode that creating it by name
// gives. -1, with errno set, where there is none: meansNoUnnamedFiles(errno) where the file system
// or the kernel has no such files, or where no link of this thread's in /proc leads to it.
int openUnnamed(int folder, mode_t mode, bool isNew) {
  const int file = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, mode);
  if (file < 0) return -1;
  if (DescriptorLink(file).leadsToHeld() && (!isNew || hasCreationMode(folder, file))) {
    return file;
  }
  close(file);
  errno = EOPNOTSUPP;
  return -1;
}

// Whether `folder` is append-only: new names can be made in it, but nothing renamed over another
// or removed, so a hidden file there could neither take the target's place nor be cleared away.
// The attribute is asked of the folder's status, which its descriptor of O_PATH gives, and of a
// descriptor that reads it where the status says nothing of it.
bool isAppendOnly(int folder) {
  struct statx facts {};
  if (syscall(SYS_statx, folder, "", AT_EMPTY_PATH, 0, &facts) == 0 &&
      (facts.stx_attributes_mask & STATX_ATTR_APPEND) != 0) {
    return (facts.stx_attributes & STATX_ATTR_APPEND) != 0;
  }
  const int reader = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (reader < 0) return false;
  int flags = 0;
  const bool appendOnly =
      ioctl(reader, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
  close(reader);
  return appendOnly;
}

// A stream that writes in place the entry that was looked at, `examined` as `name` in `folder`,
// where `inPlace` allows it and no SourceGuard of this thread holds that entry, by whatever name
// the path reached it; otherwise null. That is decided from what was looked at, before anything
// is opened to write, and the open then proves that it holds that very entry.
FILE* streamIntoExamined(int folder, const Name& name, const struct stat& examined, Target target,
                         ReplacingFile::InPlace inPlace) {
  if (inPlace == ReplacingFile::InPlace::Refused || SourceGuard::covers(examined)) return nullptr;
  const int entry = openExamined(folder, name, examined, target);
  return entry >= 0 ? streamInPlace(entry, examined) : nullptr;
}

}  // namespace

// Opens the new file: an unnamed one where the file system has them, or else a hidden one beside
// the target, and notes how it is to take the target's name. -1, with errno set, where it cannot.
int ReplacingFile::openNewFile(mode_t mode, bool isNew, bool appendOnly) {
  const int unnamed = openUnnamed(folder_, mode, isNew);
  if (unnamed >= 0) {
    naming_ = appendOnly ? Naming::LinkOnly : Naming::LinkAndRename;
    return unnamed;
  }
  if (!meansNoUnnamedFiles(errno)) return -1;
  if (appendOnly) {
    errno = EPERM;  // a hidden file there could never be removed
    return -1;
  }
  const int named = underNameBeside(folder_, name_, temporary_, [&](const char* temporary) {
    return openat(folder_, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
  });
  if (named >= 0) naming_ = Naming::Rename;
  return named;
}

// A stream into a new file that is to take the target's name, and to take over from `old` where
// there is one, or a failure with nothing left behind. Where no file of this process's could be
// renamed over `old`, nothing is made, so no hidden file is given away that could not be removed.
ReplacingFile::Start ReplacingFile::startBeside(const struct stat* old, bool appendOnly) {
  if (old != nullptr && (appendOnly || !mayRenameOver(folder_, *old))) return Start::OnlyInPlace;
  const int file =
      openNewFile(old != nullptr ? kReplacementMode : kNewFileMode, old == nullptr, appendOnly);
  if (file < 0) {
    temporary_[0] = '\0';
    return errno == EACCES || errno == EPERM ? Start::OnlyInPlace : Start::Failed;
  }
  const Owner owner = old == nullptr
                          ? Owner::Taken
                          : takeOver(file, folder_, name_, *old, naming_ != Naming::Rename);
  if (owner != Owner::Refused) stream_ = fdopen(file, "wb");
  if (stream_ != nullptr) {
    const mode_t mode = old != nullptr ? old->st_mode & 07777 : 0;
    setIdMode_ = (mode & kSetIdBits) != 0 ? mode : 0;
    laterOwner_ =
        owner == Owner::TakenOnceLinked ? LaterOwner{true, old->st_uid, old->st_gid} : LaterOwner{};
    return Start::Started;
  }
  close(file);
  if (naming_ == Naming::Rename) unlinkat(folder_, temporary_, 0);
  temporary_[0] = '\0';
  naming_ = Naming::InPlace;
  return owner != Owner::Refused ? Start::Failed : Start::OnlyInPlace;
}

// Where only writing in place would do for a new name, in an append-only folder on a file system
// without unnamed files, the file is made at its name directly, as fopen makes it.
void ReplacingFile::startNew(bool appendOnly, InPlace inPlace) {
  if (startBeside(nullptr, appendOnly) != Start::OnlyInPlace || !appendOnly ||
      inPlace == InPlace::Refused) {
    return;
  }
  const int file =
      openat(folder_, name_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kNewFileMode);
  if (file >= 0) stream_ = fdopen(file, "wb");
  if (file >= 0 && stream_ == nullptr) close(file);
}

// Starts the save of what the walk of `path` found, `target`, which is `old` as `name_` in
// `folder_` where it is there.
void ReplacingFile::startFor(const char* path, Target target, const struct stat& old,
                             InPlace inPlace) {
  // Writing in place is the way out only where the entry is no plain file, is shared, is mounted on
  // or has no folder to be saved beside, where what a new file takes over from it is not ours to
  // give together, or its folder takes no new file or lets none replace another.
  switch (target) {
    case Target::Missing:
      startNew(isAppendOnly(folder_), inPlace);
      break;
    case Target::Replaceable:
      startReplacing(path, old, inPlace);
      break;
    case Target::Shared:
    case Target::InPlaceOnly:
    case Target::Reached:
      stream_ = streamIntoExamined(folder_, name_, old, target, inPlace);
      break;
    case Target::Unreachable:
      break;
  }
}

// Replaces the file that the walk of `path` found, `old`. Where the name holds anything else by the
// check, another file, as another save of it puts there, a link or another kind of entry, or
// nothing, the path is walked again and what that walk finds is saved instead, with every rule of a
// first look, a few times in all before the save fails.
void ReplacingFile::startReplacing(const char* path, struct stat old, InPlace inPlace) {
  bool started = false;
  for (int look = 1;; ++look) {
    if (!started) {
      const Start start = startBeside(&old, isAppendOnly(folder_));
      if (start == Start::OnlyInPlace) {
        stream_ = streamIntoExamined(folder_, name_, old, Target::Replaceable, inPlace);
      }
      if (start != Start::Started) return;
    }
    // A file that fopen could not open to write must not be replaced either, nor one whose name
    // another entry has taken since it was looked at.
    bool replaced = false;
    const int entry = openExamined(folder_, name_, old, Target::Replaceable, &replaced);
    if (entry >= 0) {
      close(entry);
      return;
    }
    const int error = errno;
    if (!replaced || look == kLooks) {
      keep(false);
      errno = replaced ? EAGAIN : error;  // the name keeps changing
      return;
    }
    const Target found = lookAgain(path, old, started);
    if (found != Target::Replaceable) {
      startFor(path, found, old, inPlace);
      return;
    }
  }
}

// Walks `path` again, where the check met another entry at the name than `old`, or none, and gives
// what the walk found, with `old` now what it found there and `name_` its name. The new file stays
// (`started`) where the walk found a file to replace in the folder of the new file, which it would
// take over from just as from `old`, so that the next check follows the walk closely; otherwise
// it is dropped, and `folder_` is the folder found. Where the walk finds nothing to write, all is
// dropped, with errno what the walk met.
Target ReplacingFile::lookAgain(const char* path, struct stat& old, bool& started) {
  int folder = -1;
  Name name = {};
  struct stat now {
  }, held{}, walked{};
  const Target found = findTarget(path, folder, name, now);
  if (found == Target::Unreachable) {
    const int error = errno;
    if (folder >= 0) close(folder);
    keep(false);
    errno = error;
    return found;
  }
  started = fstat(folder_, &held) == 0 && fstat(folder, &walked) == 0 &&
            held.st_dev == walked.st_dev && held.st_ino == walked.st_ino &&
            found == Target::Replaceable &&  // nothing else is replaced beside
            takesOverAlike(fileno(stream_), old, folder, name, now);
  if (started) {
    close(folder);
  } else {
    keep(false);
    folder_ = folder;
  }
  std::memcpy(name_, name, sizeof name_);
  old = now;
  return found;
}

void ReplacingFile::closeFolder() {
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
}

bool ReplacingFile::open(const char* path, InPlace inPlace) {
  keep(false);
  if (path == nullptr || strnlen(path, PATH_MAX) == PATH_MAX) {
    errno = path == nullptr ? EINVAL : ENAMETOOLONG;
    return false;
  }
  struct stat old {};
  startFor(path, findTarget(path, folder_, name_, old), old, inPlace);
  if (naming_ == Naming::InPlace) closeFolder();
  return stream_ != nullptr;
}

// Names the finished unnamed file that `unnamed` holds, or renames the hidden one, as `naming`
// says. The unnamed file is linked through this thread's own link to `unnamed`, and only once
// that link proves to lead to it. A hidden name that the file has in the end is in `temporary_`.
bool ReplacingFile::giveName(Naming naming, int unnamed) {
  if (naming != Naming::Rename) {
    const DescriptorLink through(unnamed);
    if (!through.leadsToHeld()) {
      errno = ENOENT;
      return false;
    }
    const auto linkTo = [&](const char* name) {
      return linkat(AT_FDCWD, through.text(), folder_, name, AT_SYMLINK_FOLLOW);
    };
    if (naming == Naming::LinkOnly) return linkTo(name_) == 0;
    if (underNameBeside(folder_, name_, temporary_, linkTo) < 0) {
      temporary_[0] = '\0';
      return false;
    }
  }
  return giveLaterOwner(unnamed) && renameat(folder_, temporary_, folder_, name_) == 0;
}

// Gives the new file, once linked to its hidden name, the owner and group that it could not take
// before, so that no file of ours takes the target's name.
bool ReplacingFile::giveLaterOwner(int unnamed) const {
  return !laterOwner_.due || fchown(unnamed, laterOwner_.user, laterOwner_.group) == 0;
}

bool ReplacingFile::keep(bool whole) {
  FILE* stream = std::exchange(stream_, nullptr);
  const Naming naming = std::exchange(naming_, Naming::InPlace);
  if (stream == nullptr || naming == Naming::InPlace) {
    closeFolder();
    return stream != nullptr && NALVODRUV_OsFclose(stream) == 0 && whole;
  }
  // Only what is on the disk may take the old file's place, or a crash could leave an empty file
  // under the name.
  bool kept = whole && std::fflush(stream) == 0;
  // Writing took any set-ID bits away, so they come after the data.
  kept = kept && (setIdMode_ == 0 || hasMode(fileno(stream), setIdMode_));
  kept = kept && fsync(fileno(stream)) == 0;
  // An unnamed file is named through a descriptor of its own once the stream has closed, so that
  // a close that fails names nothing.
  const int unnamed =
      kept && naming != Naming::Rename ? fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0) : -1;
  kept = NALVODRUV_OsFclose(stream) == 0 && kept;
  kept = kept && (naming == Naming::Rename || unnamed >= 0) && giveName(naming, unnamed);
  if (unnamed >= 0) close(unnamed);
  if (!kept && temporary_[0] != '\0') unlinkat(folder_, temporary_, 0);
  temporary_[0] = '\0';
  setIdMode_ = 0;
  laterOwner_ = {};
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
