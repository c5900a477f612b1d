// The linker routes the library's open, openat, fopen, fstatat, fdopen, fclose, linkat, renameat,
// fsync and fdatasync here, so that a test can make one of them fail, change what it meets, or look
// at the files at that moment.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "support/file_failure.h"

using nalvo::test::afterEachReadingOpen;
using nalvo::test::afterEachSync;
using nalvo::test::afterNextExclusiveCreation;
using nalvo::test::afterNextLook;
using nalvo::test::afterNextRename;
using nalvo::test::afterNextUnnamedFile;
using nalvo::test::afterNextWritingOpen;
using nalvo::test::beforeNextCreatingOpen;
using nalvo::test::beforeNextFolderOpen;
using nalvo::test::beforeNextLook;
using nalvo::test::beforeNextWritingOpen;
using nalvo::test::EntryHook;
using nalvo::test::nextExclusiveCreationFails;
using nalvo::test::nextLookFails;
using nalvo::test::nextStreamCloseFails;
using nalvo::test::nextStreamFails;
using nalvo::test::nextSyncFails;
using nalvo::test::ReadingOpenHook;
using nalvo::test::SyncHook;
using nalvo::test::takeFailure;
using nalvo::test::UnnamedFileHook;
using nalvo::test::unnamedFilesTakeNoUmask;
using nalvo::test::WritingOpenHook;

namespace {

// Whether an open passes a mode, which only one that may make a file does.
bool takesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

}  // namespace

extern "C" int __real_openat(int folder, const char* name, int flags, ...);
// The one-shot hooks are taken with exchange(nullptr), so each runs once even if threads race for
// it, and is already cleared if it opens a file itself.
extern "C" int __wrap_openat(int folder, const char* name, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  // Reading a variadic argument that the caller did not pass is undefined, hence the test of the
  // flags.
  const mode_t mode = takesMode(flags) ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  // An unnamed file is made in the folder that its open names, which is no open of a folder nor of
  // an entry to write.
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
  // Both bits are needed, since O_CREAT alone also opens a file that exists.
  const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  if (exclusive || unnamed) {
    // Failing before the real call leaves no file behind, and the hooks below stay armed for a
    // later open.
    if (const int error = takeFailure(nextExclusiveCreationFails)) {
      errno = error;
      return -1;
    }
  }
  // O_TMPFILE includes the bit of O_DIRECTORY, so an unnamed file would pass for an open of a
  // folder without the second test.
  if ((flags & O_DIRECTORY) != 0 && !unnamed) {
    if (const EntryHook hook = beforeNextFolderOpen.exchange(nullptr)) hook(folder, name);
  }
  // Counts only write-only opens of entries that should exist already: O_WRONLY | O_TRUNC does,
  // O_RDWR does not.
  const bool writing = (flags & O_ACCMODE) == O_WRONLY && (flags & O_CREAT) == 0 && !unnamed;
  if (writing) {
    if (const WritingOpenHook hook = beforeNextWritingOpen.exchange(nullptr)) hook(folder, name);
  }
  if ((flags & O_CREAT) != 0) {
    if (const EntryHook hook = beforeNextCreatingOpen.exchange(nullptr)) hook(folder, name);
  }
  const int opened = __real_openat(folder, name, flags, mode);
  // The kernel has taken the umask off the mode, for example 0666 to 0644 under 022. fchmod
  // ignores the umask and puts the full mode back.
  if (unnamed && opened >= 0 && unnamedFilesTakeNoUmask.load()) fchmod(opened, mode);
  if (unnamed && opened >= 0) {
    if (const UnnamedFileHook hook = afterNextUnnamedFile.exchange(nullptr)) hook(folder, opened);
  }
  if (exclusive && opened >= 0) {
    if (const EntryHook hook = afterNextExclusiveCreation.exchange(nullptr)) hook(folder, name);
  }
  if (writing) {
    // Unlike the hooks above, this one also runs after a failed open, so errno is kept for the
    // caller.
    if (const WritingOpenHook hook = afterNextWritingOpen.exchange(nullptr)) {
      const int error = errno;
      hook(folder, name);
      errno = error;
    }
  }
  return opened;
}

namespace {

// Passes on the result of open or fopen unchanged. The hook is loaded rather than taken, so it
// runs at every reading open until the test clears it, failed ones included, which is why errno is
// restored.
template <typename Opened>
Opened afterReadingOpen(const char* path, Opened opened) {
  if (const ReadingOpenHook hook = afterEachReadingOpen.load()) {
    const int error = errno;
    hook(path);
    errno = error;
  }
  return opened;
}

}  // namespace

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __wrap_open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = takesMode(flags) ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  const int opened = __real_open(path, flags, mode);
  // O_RDONLY is 0 on Linux, so it can't be tested as a bit and the whole access mode is compared.
  return (flags & O_ACCMODE) == O_RDONLY ? afterReadingOpen(path, opened) : opened;
}

extern "C" FILE* __real_fopen(const char* path, const char* mode);
extern "C" FILE* __wrap_fopen(const char* path, const char* mode) {
  FILE* opened = __real_fopen(path, mode);
  // "r" and "rb" count as reading, "r+" does not because it may also write.
  const bool reading = mode && mode[0] == 'r' && !std::strchr(mode, '+');
  return reading ? afterReadingOpen(path, opened) : opened;
}

extern "C" FILE* __real_fdopen(int file, const char* mode);
extern "C" FILE* __wrap_fdopen(int file, const char* mode) {
  // As with a real failure of fdopen, the descriptor stays open and still belongs to the caller.
  if (const int error = takeFailure(nextStreamFails)) {
    errno = error;
    return nullptr;
  }
  return __real_fdopen(file, mode);
}

extern "C" int __real_linkat(int from, const char* oldName, int to, const char* newName, int flags);
extern "C" int __wrap_linkat(int from, const char* oldName, int to, const char* newName,
                             int flags) {
  const int linked = __real_linkat(from, oldName, to, newName, flags);
  // linkat fails if the new name exists, so a success creates an entry exclusively, just as
  // O_CREAT | O_EXCL does. Both therefore share one hook, which here gets the new folder and name.
  if (linked == 0) {
    if (const EntryHook hook = afterNextExclusiveCreation.exchange(nullptr)) hook(to, newName);
  }
  return linked;
}

extern "C" int __real_fstatat(int folder, const char* name, struct stat* status, int flags);
extern "C" int __wrap_fstatat(int folder, const char* name, struct stat* status, int flags) {
  // An injected failure returns before either hook is taken, so both wait for the next look.
  if (const int error = takeFailure(nextLookFails)) {
    errno = error;
    return -1;
  }
  if (const EntryHook hook = beforeNextLook.exchange(nullptr)) hook(folder, name);
  const int looked = __real_fstatat(folder, name, status, flags);
  // Runs whether or not the entry was found, and the caller may need errno to tell why it was not.
  if (const EntryHook hook = afterNextLook.exchange(nullptr)) {
    const int error = errno;
    hook(folder, name);
    errno = error;
  }
  return looked;
}

extern "C" int __real_fclose(FILE* stream);
extern "C" int __wrap_fclose(FILE* stream) {
  // The stream is closed even if a failure is to be reported, because after fclose the caller may
  // not use it again whatever the result, and it would otherwise leak.
  const int closed = __real_fclose(stream);
  if (const int error = takeFailure(nextStreamCloseFails)) {
    errno = error;
    return EOF;
  }
  return closed;
}

extern "C" int __real_renameat(int from, const char* oldName, int to, const char* newName);
extern "C" int __wrap_renameat(int from, const char* oldName, int to, const char* newName) {
  const int renamed = __real_renameat(from, oldName, to, newName);
  // The entry has its new name by now, so the hook gets that one, and a failed rename leaves the
  // hook armed.
  if (renamed == 0) {
    if (const EntryHook hook = afterNextRename.exchange(nullptr)) hook(to, newName);
  }
  return renamed;
}

namespace {

// Syncs `file` with `sync`, unless the next sync is to fail.
int syncWith(int (*sync)(int), int file) {
  // The failure replaces the real sync, and fsync and fdatasync draw on the same one, whichever is
  // called first.
  if (const int error = takeFailure(nextSyncFails)) {
    errno = error;
    return -1;
  }
  const int synced = sync(file);
  if (synced == 0) {
    // Stays set, so it sees each successful sync, for example to look at what is on disk at that
    // point.
    if (const SyncHook hook = afterEachSync.load()) hook(file);
  }
  return synced;
}

}  // namespace

extern "C" int __real_fsync(int file);
extern "C" int __wrap_fsync(int file) { return syncWith(__real_fsync, file); }

extern "C" int __real_fdatasync(int file);
extern "C" int __wrap_fdatasync(int file) { return syncWith(__real_fdatasync, file); }
