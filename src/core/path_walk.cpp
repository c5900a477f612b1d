// Walking a path to what writing to it reaches, following its links by their text.
#include "core/path_walk.h"

#include <fcntl.h>
#include <linux/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace nalvo {
namespace {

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

// What is left of a path to walk, kept back to front: its next name is at the end, so that a
// link's text goes on ahead of the rest by an append, without a level of recursion. However many
// links a path has, the walk that reads it needs a fixed stack and holds one folder. What fits in
// PATH_MAX bytes stays on the stack; the rest, up to the path and the texts of the 40 links that a
// path may follow, goes to the heap.
class PathAhead {
 public:
  PathAhead(const PathAhead&) = delete;
  PathAhead& operator=(const PathAhead&) = delete;
  ~PathAhead() {
    if (bytes_ != nearby_) std::free(bytes_);
  }

  // `path` has fewer than PATH_MAX bytes.
  explicit PathAhead(const char* path) : size_(std::strlen(path)) {
    std::reverse_copy(path, path + size_, bytes_);
  }

  bool empty() const { return size_ == 0; }

  // Whether the path, or the text of a link that it reached, goes on from the root here: its
  // slashes are then taken.
  bool takeRoot() {
    if (size_ == 0 || bytes_[size_ - 1] != '/') return false;
    skipSlashes();
    return true;
  }

  // Takes the next name into `name`, and the slashes after it. False where the name is too long
  // to be one.
  bool takeName(EntryName& name) {
    size_t length = 0;
    while (size_ > 0 && bytes_[size_ - 1] != '/') {
      if (length + 1 == sizeof name) return false;
      name[length++] = bytes_[--size_];
    }
    name[length] = '\0';
    hadSlash_ = size_ > 0;
    skipSlashes();
    return length > 0;
  }

  // Whether a slash followed the last name taken, so that it must be a folder.
  bool hadSlash() const { return hadSlash_; }

  // Puts `name`, the last one taken, back ahead of what is left, with a slash after it where one
  // followed it, so that the walk takes it again. It fits where it was taken from.
  void putNameBack(const char* name) {
    if (hadSlash_) bytes_[size_++] = '/';
    const size_t length = std::strlen(name);
    std::reverse_copy(name, name + length, bytes_ + size_);
    size_ += length;
  }

  // Puts the text of the link `name` in `folder` ahead of what is left. False, with nothing
  // changed, where the text is empty, too long or cannot be read, or memory is short.
  [[nodiscard]] bool putLinkAhead(int folder, const char* name) {
    const size_t gap = empty() ? 0 : 1;  // the slash between the text and the rest
    ssize_t length = -1;
    // A text that fills the room that it was given may have been cut: it is read again with room
    // for any text.
    for (bool grown = false;; grown = true) {
      const size_t room = capacity_ - size_ > gap ? capacity_ - size_ - gap : 0;
      length = room > 0 ? readlinkat(folder, name, bytes_ + size_ + gap, room) : 0;
      if (length < 0 || static_cast<size_t>(length) < room) break;
      if (grown) {
        errno = ENAMETOOLONG;
        return false;
      }
      if (!grow(size_ + gap + PATH_MAX)) return false;
    }
    if (length <= 0) return false;
    char* text = bytes_ + size_ + gap;
    if (gap != 0) bytes_[size_] = '/';
    std::reverse(text, text + length);
    size_ += gap + static_cast<size_t>(length);
    return true;
  }

 private:
  void skipSlashes() {
    while (size_ > 0 && bytes_[size_ - 1] == '/') --size_;
  }

  bool grow(size_t size) {
    if (size <= capacity_) return true;
    const size_t capacity = std::max(size, 2 * capacity_);
    auto* grown = static_cast<char*>(std::malloc(capacity));
    if (grown == nullptr) return false;
    std::memcpy(grown, bytes_, size_);
    if (bytes_ != nearby_) std::free(bytes_);
    bytes_ = grown;
    capacity_ = capacity;
    return true;
  }

  char nearby_[PATH_MAX];
  char* bytes_ = nearby_;
  size_t size_ = 0;
  size_t capacity_ = sizeof nearby_;
  bool hadSlash_ = false;
};

// The links that a walk has followed, and the names that it has looked at again since a link had
// gone when its text was read: as many again as the links that it may follow, before the walk
// gives way to a name that another program keeps changing.
struct Hops {
  int followed = 0;
  int changed = 0;

  // Counts one more name to look at again; false, with errno EAGAIN, past the bound.
  bool lookAgain() {
    if (++changed <= kLinkHops) return true;
    errno = EAGAIN;
    return false;
  }
};

// How a path goes on at a link that it meets. Changed: the link had gone by the time its text was
// read, so the name must be looked at again.
enum class Link : uint8_t { ByText, ByKernel, Changed, Refused };

// Looks at the link `name` in `folder`, whose status is `link`, as one more of those that a path
// follows, and puts its text ahead of the rest of the path where the path goes on there. A link
// that another program has replaced by then, by a file or anything else, or removed, is not one
// that the path follows: the kernel would have met either, and so the name is looked at again.
Link followLink(int folder, const char* name, const struct stat& link, Hops& hops,
                PathAhead& ahead) {
  if (++hops.followed > kLinkHops) {
    errno = ELOOP;
    return Link::Refused;
  }
  if (inProc(folder)) return Link::ByKernel;
  if (guardedFrom(folder, link)) {
    errno = EACCES;  // as the kernel refuses such a link
    return Link::Refused;
  }
  if (ahead.putLinkAhead(folder, name)) return Link::ByText;
  if (errno != EINVAL && errno != ENOENT) return Link::Refused;
  --hops.followed;
  return hops.lookAgain() ? Link::Changed : Link::Refused;
}

// Moves `folder` into the folder `name` that it holds, and true. A link there is followed by its
// text, held to the guards of shared folders like any other, unless the kernel must follow it:
// `folder` then stays, and the text goes ahead of the path. Where the entry turns out to be other
// than the open met, a folder by the look or no link by the reading of its text, `name` goes back
// ahead to be looked at again. False where `name` leads to no folder.
bool enterFolder(int& folder, const char* name, Hops& hops, PathAhead& ahead) {
  int next = openat(folder, name, kFolderFlags | O_NOFOLLOW);
  if (next < 0) {
    if (errno != ENOTDIR && errno != ELOOP) return false;
    struct stat entry {};
    if (fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISLNK(entry.st_mode)) {
      // A folder by now, where the open met something else: it is looked at again.
      if (!S_ISDIR(entry.st_mode)) errno = ENOTDIR;
      if (!S_ISDIR(entry.st_mode) || !hops.lookAgain()) return false;
      ahead.putNameBack(name);
      return true;
    }
    switch (followLink(folder, name, entry, hops, ahead)) {
      case Link::ByText:
        return true;
      case Link::ByKernel:
        next = openat(folder, name, kFolderFlags);
        break;
      case Link::Changed:
        ahead.putNameBack(name);
        return true;
      case Link::Refused:
        return false;
    }
    if (next < 0) return false;
  }
  close(folder);
  folder = next;
  return true;
}

// Whether `name` in `folder` has something mounted on it, such as a file bound over its name: no
// rename can take its place, though writing into it can.
bool isMountedOn(int folder, const char* name) {
  struct statx facts {};
  return syscall(SYS_statx, folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, 0, &facts) == 0 &&
         (facts.stx_attributes_mask & facts.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// What a save may do with the existing `entry`, `name` in `folder`, which is no link.
Target kindOf(int folder, const char* name, const struct stat& entry) {
  if (guardedFrom(folder, entry)) {
    errno = EACCES;  // as the kernel refuses to open such an entry
    return Target::Unreachable;
  }
  if (!S_ISREG(entry.st_mode) || isMountedOn(folder, name)) return Target::InPlaceOnly;
  return entry.st_nlink > 1 ? Target::Shared : Target::Replaceable;
}

}  // namespace

Target findTarget(const char* path, int& folder, EntryName& name, struct stat& found) {
  PathAhead ahead(path);
  folder = openat(AT_FDCWD, ahead.takeRoot() ? "/" : ".", kFolderFlags);
  Hops hops;
  while (folder >= 0) {
    if (ahead.takeRoot()) {
      close(folder);
      folder = openat(AT_FDCWD, "/", kFolderFlags);
      if (folder < 0) break;
    }
    if (!ahead.takeName(name)) {
      // A name too long to be one, or nothing but the root, where a file's name must end the path.
      errno = !ahead.empty() ? ENAMETOOLONG : *path != '\0' ? EISDIR : ENOENT;
      break;
    }
    if (!ahead.empty()) {
      if (!enterFolder(folder, name, hops, ahead)) break;
      continue;
    }
    if (ahead.hadSlash()) {
      errno = EISDIR;  // a folder's name, where a file's must end the path
      break;
    }
    struct stat entry {};
    if (fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT ? Target::Missing : Target::Unreachable;
    }
    if (!S_ISLNK(entry.st_mode)) {
      found = entry;
      return kindOf(folder, name, entry);
    }
    switch (followLink(folder, name, entry, hops, ahead)) {
      case Link::ByText:
        break;  // a relative link counts from the folder that holds it
      case Link::ByKernel:
        return fstatat(folder, name, &found, 0) == 0 ? Target::Reached : Target::Unreachable;
      case Link::Changed:
        ahead.putNameBack(name);
        break;
      case Link::Refused:
        return Target::Unreachable;
    }
  }
  return Target::Unreachable;
}

}  // namespace nalvo
