// Saving beside the target and renaming over it.
#include "core/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "nalvo/os.h"

namespace nalvo {
namespace {

using Name = char[PATH_MAX];

enum class Target : uint8_t { Missing, Replaceable, Shared, Unsuitable };

// The new file gets this less the umask, and the folder's default ACL, as fopen would give it.
constexpr mode_t kNewFileMode = 0666;
constexpr int kNameTries = 64;

// Tells temporaries of one process apart; O_EXCL settles any clash with another's.
std::atomic<uint32_t> temporariesMade{0};

bool copyName(const char* path, Name& name) {
  const size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof name) return false;
  std::memcpy(name, path, length + 1);
  return true;
}

// Names in `target` the file that the new contents replace, the one a link points to included.
Target findTarget(const char* path, Name& target, struct stat& old) {
  struct stat entry {};
  if (lstat(path, &entry) != 0) {
    return errno == ENOENT && copyName(path, target) ? Target::Missing : Target::Unsuitable;
  }
  const bool named =
      S_ISLNK(entry.st_mode) ? realpath(path, target) != nullptr : copyName(path, target);
  if (!named || stat(target, &old) != 0 || !S_ISREG(old.st_mode)) return Target::Unsuitable;
  // A file that fopen could not truncate must not be replaced either.
  const int probe = ::open(target, O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (probe < 0) return Target::Unsuitable;
  close(probe);
  return old.st_nlink > 1 ? Target::Shared : Target::Replaceable;
}

// Creates a new file in the folder of `target`, under a hidden name that says whose it is.
int createBeside(const Name& target, Name& temporary) {
  const char* slash = std::strrchr(target, '/');
  const char* name = slash != nullptr ? slash + 1 : target;
  const int folder = static_cast<int>(name - target);
  if (*name == '\0') return -1;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    const unsigned number = temporariesMade.fetch_add(1, std::memory_order_relaxed);
    const int length = std::snprintf(temporary, sizeof temporary, "%.*s.%s.%x-%x", folder, target,
                                     name, static_cast<unsigned>(getpid()), number);
    if (length < 0 || length >= static_cast<int>(sizeof temporary)) return -1;
    const int file =
        ::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kNewFileMode);
    if (file >= 0 || errno != EEXIST) return file;
  }
  return -1;
}

// Gives a new file the owner, group and mode of the one it replaces. False when the owner or
// group cannot be kept.
bool takeOver(int file, const struct stat& old) {
  struct stat made {};
  const bool ownerKept =
      fstat(file, &made) == 0 && ((made.st_uid == old.st_uid && made.st_gid == old.st_gid) ||
                                  fchown(file, old.st_uid, old.st_gid) == 0);
  fchmod(file, old.st_mode & 07777);  // Some file systems have no modes.
  return ownerKept;
}

// A stream into a new file beside `target`, which takes over from `old` when there is one, or
// null with nothing left behind.
FILE* openBeside(const Name& target, Name& temporary, const struct stat* old, bool mustKeepOwner) {
  const int file = createBeside(target, temporary);
  if (file < 0) return nullptr;
  if (old == nullptr || takeOver(file, *old) || !mustKeepOwner) {
    if (FILE* stream = fdopen(file, "wb")) return stream;
  }
  close(file);
  unlink(temporary);
  return nullptr;
}

}  // namespace

bool ReplacingFile::open(const char* path, InPlace inPlace) {
  keep(false);
  if (path == nullptr) return false;
  // Writing in place is the way out where the file is shared or its owner is not ours to give.
  const bool mayWriteInPlace = inPlace == InPlace::Allowed;
  struct stat old {};
  const Target target = findTarget(path, target_, old);
  const bool replaces =
      target == Target::Replaceable || (target == Target::Shared && !mayWriteInPlace);
  if (target == Target::Missing || replaces) {
    stream_ = openBeside(target_, temporary_, replaces ? &old : nullptr, mayWriteInPlace);
    if (stream_ != nullptr) return true;
  }
  temporary_[0] = '\0';
  if (!mayWriteInPlace) return false;
  stream_ = NALVODRUV_OsFopen(path, "wb");
  return stream_ != nullptr;
}

bool ReplacingFile::keep(bool whole) {
  FILE* stream = std::exchange(stream_, nullptr);
  if (stream == nullptr) return false;
  if (temporary_[0] == '\0') return NALVODRUV_OsFclose(stream) == 0 && whole;
  // Only what is on the disk may take the old file's place, or a crash could leave an empty file
  // under the name.
  bool kept = whole && std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
  kept = NALVODRUV_OsFclose(stream) == 0 && kept;
  kept = kept && std::rename(temporary_, target_) == 0;
  if (!kept) unlink(temporary_);
  temporary_[0] = '\0';
  return kept;
}

}  // namespace nalvo
