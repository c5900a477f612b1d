// Giving a new file what the file that it replaces has, in an order that keeps each part.
#include "core/file_takeover.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/descriptor_link.h"
#include "core/memory.h"

namespace nalvo {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr std::string_view kUserPrefix = "user.";
// An attribute, or the list of names, may grow between the look at its size and its read.
constexpr int kReadTries = 4;

// Where the attributes of a file are asked: through a descriptor that reads or writes it, or
// through the name in /proc of one that only holds it, which asks no right to read the file. One
// of no file has none.
class Attributes {
 public:
  explicit Attributes(int file, const char* link = nullptr) : file_(file), link_(link) {}

  ssize_t list(char* names, size_t size) const {
    if (link_ != nullptr) return listxattr(link_, names, size);
    return file_ >= 0 ? flistxattr(file_, names, size) : 0;
  }
  ssize_t get(const char* name, void* value, size_t size) const {
    if (link_ != nullptr) return getxattr(link_, name, value, size);
    if (file_ >= 0) return fgetxattr(file_, name, value, size);
    errno = ENODATA;
    return -1;
  }

 private:
  int file_;
  const char* link_;
};

// What a read of `read(buffer, size)` gives into `into`, which grows to fit: its length, 0 where
// there is nothing, or -1 with errno set.
template <typename Read>
ssize_t readGrowing(Buffer<char>& into, Read read) {
  for (int attempt = 0; attempt < kReadTries; ++attempt) {
    const ssize_t size = read(nullptr, 0);
    if (size <= 0) return size;
    if (!into.allocate(static_cast<size_t>(size))) {
      errno = ENOMEM;
      return -1;
    }
    const ssize_t length = read(into.data(), into.size());
    if (length >= 0 || errno != ERANGE) return length;
  }
  errno = ERANGE;
  return -1;
}

// Whether an error of a look at attributes means that there are none of that name or kind.
bool meansNone(int error) { return error == ENODATA || error == EOPNOTSUPP; }

// The names of the attributes of `from`, one after another, each ended by a zero, in `names`; its
// length, or -1 with errno set.
ssize_t namesOf(const Attributes& from, Buffer<char>& names) {
  const ssize_t length =
      readGrowing(names, [&](char* list, size_t size) { return from.list(list, size); });
  return length < 0 && meansNone(errno) ? 0 : length;
}

// Calls `each` with every name in the first `length` bytes of `names`, until it gives false; false
// then.
template <typename Each>
bool forEachName(const Buffer<char>& names, ssize_t length, Each each) {
  const char* end = length > 0 ? names.data() + length : names.data();
  for (const char* name = names.data(); name < end;) {
    const size_t size = strnlen(name, static_cast<size_t>(end - name));
    // Names reach the value calls by their ending zero, so one without it ends the list.
    if (name + size == end) break;
    if (!each(std::string_view(name, size))) return false;
    name += size + 1;
  }
  return true;
}

// Takes away the access ACL that `file` has, from its folder's default ACL, if any.
bool dropAccessAcl(int file) { return fremovexattr(file, kAccessAcl) == 0 || meansNone(errno); }

// Gives `file` the access ACL of `from` as the kernel stores it, or takes away the one that it
// has where `from` has none.
bool giveAccessAcl(const Attributes& from, int file) {
  Buffer<char> acl;
  const ssize_t length =
      readGrowing(acl, [&](char* value, size_t size) { return from.get(kAccessAcl, value, size); });
  if (length > 0)
    return fsetxattr(file, kAccessAcl, acl.data(), static_cast<size_t>(length), 0) == 0;
  if (length < 0 && !meansNone(errno)) return false;
  return dropAccessAcl(file);
}

// Gives `file` every `user.*` attribute of `from`, which it has none of yet.
bool giveUserAttributes(const Attributes& from, int file) {
  Buffer<char> names, value;
  const ssize_t length = namesOf(from, names);
  return length >= 0 && forEachName(names, length, [&](std::string_view name) {
           if (!name.starts_with(kUserPrefix)) return true;
           const ssize_t size = readGrowing(
               value, [&](char* bytes, size_t room) { return from.get(name.data(), bytes, room); });
           return size >= 0 &&
                  fsetxattr(file, name.data(), value.data(), static_cast<size_t>(size), 0) == 0;
         });
}

// What a look at whether a file carries more than its mode tells.
enum class Extras : uint8_t { None, Some, Unknown };

// Whether the names of attributes that `list` reads, as listxattr reads them, hold an access ACL,
// which the kernel lists among them, or a `user.*` attribute. Most files have no attribute at all,
// which one call tells.
template <typename List>
Extras extrasListed(List list) {
  Buffer<char> names;
  const ssize_t length = readGrowing(names, list);
  if (length < 0) return meansNone(errno) ? Extras::None : Extras::Unknown;
  return forEachName(names, length,
                     [](std::string_view name) {
                       return name != kAccessAcl && !name.starts_with(kUserPrefix);
                     })
             ? Extras::None
             : Extras::Some;
}

// The entry `name` in `folder` that was looked at as `examined`, held to ask its attributes: by a
// descriptor that reads it, or where this process may not read it, by one that only holds it,
// through this thread's link to that in /proc where that leads to it. The first asks nothing of
// /proc, which is slow to walk, and both read the attributes that this process may read, so a
// save that may not read the file still knows whether it has any. Neither is a link or another
// entry put in its place since: such an entry is not held, and replaced() tells of it.
class HeldEntry {
 public:
  HeldEntry(int folder, const char* name, const struct stat& examined)
      : held_(open(folder, name, examined, O_RDONLY | O_NONBLOCK | O_NOCTTY)), link_(-1) {
    if (held_ >= 0 || replaced_) return;
    held_ = open(folder, name, examined, O_PATH);
    link_ = DescriptorLink(held_);
    if (held_ >= 0 && link_.leadsToHeld()) {
      through_ = link_.text();
    } else if (held_ >= 0) {
      close(held_);
      held_ = -1;
    }
  }
  ~HeldEntry() {
    if (held_ >= 0) close(held_);
  }
  HeldEntry(const HeldEntry&) = delete;
  HeldEntry& operator=(const HeldEntry&) = delete;

  bool held() const { return held_ >= 0; }
  // Whether another entry, or none, has taken the place of the one looked at.
  bool replaced() const { return replaced_; }
  // Those of the entry held; none where it has been replaced.
  Attributes attributes() const { return Attributes(held_, through_); }

 private:
  int open(int folder, const char* name, const struct stat& examined, int flags) {
    const int entry = openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    if (entry < 0) {
      replaced_ = errno == ENOENT || errno == ELOOP;  // gone, or a link is there now
      return -1;
    }
    if (fstat(entry, &opened) == 0 && opened.st_dev == examined.st_dev &&
        opened.st_ino == examined.st_ino) {
      return entry;
    }
    replaced_ = opened.st_ino != 0;
    close(entry);
    return -1;
  }

  bool replaced_ = false;
  int held_;
  DescriptorLink link_;
  const char* through_ = nullptr;
};

// listxattrat, from Linux 6.13 on, of one number on both processors, which lists the attributes of
// a name in a folder without an open. Android's filter of system calls ends an app that makes one
// that it does not know, so there the entry is always opened.
#if !defined(__ANDROID__) && (defined(__x86_64__) || defined(__aarch64__))
constexpr long kListAttributesAt = 465;
#else
constexpr long kListAttributesAt = -1;
#endif

// Whether the entry `name` in `folder` carries more than its mode, asked of the name without an
// open; Unknown, with errno ENOSYS, where the kernel cannot tell so.
Extras extrasNamed(int folder, const char* name) {
  if (kListAttributesAt < 0) {
    errno = ENOSYS;
    return Extras::Unknown;
  }
  return extrasListed([&](char* list, size_t size) {
    return static_cast<ssize_t>(
        syscall(kListAttributesAt, folder, name, AT_SYMLINK_NOFOLLOW, list, size));
  });
}

// Whether the entry `name` in `folder`, looked at as `examined`, carries more than its mode: asked
// of the name, where the kernel can, so that a save that looks again closely follows its look by
// its check, which proves the name to hold that entry still; otherwise of the entry held.
Extras extrasAt(int folder, const char* name, const struct stat& examined) {
  const Extras named = extrasNamed(folder, name);
  // Where the kernel lacks the call, or a filter refuses it, the entry is opened.
  if (named != Extras::Unknown || (errno != ENOSYS && errno != EPERM)) return named;
  const HeldEntry entry(folder, name, examined);
  if (!entry.held()) return Extras::Unknown;
  const Attributes held = entry.attributes();
  return extrasListed([&](char* list, size_t size) { return held.list(list, size); });
}

// Whether this thread may act for other owners, as the kernel lets CAP_FOWNER.
bool mayActForOtherOwners() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct rights[_LINUX_CAPABILITY_U32S_3] = {};
  return syscall(SYS_capget, &header, rights) == 0 &&
         (rights[CAP_FOWNER / 32].effective & (1U << (CAP_FOWNER % 32))) != 0;
}

}  // namespace

bool hasMode(int file, mode_t mode) {
  fchmod(file, mode);
  struct stat now {};
  return fstat(file, &now) == 0 && (now.st_mode & 07777) == mode;
}

Owner takeOver(int file, int folder, const char* name, const struct stat& old, bool linked) {
  const mode_t mode = old.st_mode & 07777 & ~kSetIdBits;
  const bool setId = (old.st_mode & kSetIdBits) != 0;
  // Most files carry nothing but their mode, which one look at the name tells without an open.
  // Where another entry has taken the old file's place by now, the new file takes nothing more
  // than its mode, and the check that follows finds that entry, to look again.
  if (extrasNamed(folder, name) == Extras::None) {
    if (!dropAccessAcl(file)) return Owner::Refused;
  } else {
    const HeldEntry entry(folder, name, old);
    if ((!entry.held() && !entry.replaced()) || !giveAccessAcl(entry.attributes(), file) ||
        !giveUserAttributes(entry.attributes(), file)) {
      return Owner::Refused;
    }
  }
  struct stat made {};
  if (fstat(file, &made) != 0 || !hasMode(file, mode)) return Owner::Refused;
  if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
    if (fchown(file, old.st_uid, old.st_gid) != 0) return Owner::Refused;
    // The mode is the one given, so only the right to change it is asked.
    if (made.st_uid != old.st_uid && fchmod(file, mode) != 0) {
      if (setId) return Owner::Refused;
      if (!linked) return Owner::Taken;
      return fchown(file, made.st_uid, made.st_gid) == 0 ? Owner::TakenOnceLinked : Owner::Refused;
    }
  }
  if (setId && !(hasMode(file, old.st_mode & 07777) && hasMode(file, mode))) return Owner::Refused;
  return Owner::Taken;
}

bool takesOverAlike(int file, const struct stat& taken, int folder, const char* name,
                    const struct stat& found) {
  if (found.st_uid != taken.st_uid || found.st_gid != taken.st_gid ||
      (found.st_mode & 07777) != (taken.st_mode & 07777)) {
    return false;
  }
  // The new file carries exactly what `taken` carried.
  const Extras carried =
      extrasListed([&](char* list, size_t size) { return flistxattr(file, list, size); });
  return carried == Extras::None && extrasAt(folder, name, found) == Extras::None;
}

bool mayRenameOver(int folder, const struct stat& old) {
  struct stat holder {};
  if (fstat(folder, &holder) != 0) return false;
  if ((holder.st_mode & S_ISVTX) == 0) return true;
  const uid_t self = geteuid();
  return holder.st_uid == self || old.st_uid == self || mayActForOtherOwners();
}

}  // namespace nalvo
