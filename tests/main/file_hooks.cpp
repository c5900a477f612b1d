// The linker routes the library's openat, fstatat, fdopen, fclose, renameat, fsync and fdatasync
// here, so that a test can make one of them fail, change what it meets, or look at the files at
// that moment.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "support/file_failure.h"

using nalvo::test::afterEachSync;
using nalvo::test::afterNextExclusiveCreation;
using nalvo::test::afterNextRename;
using nalvo::test::afterNextWritingOpen;
using nalvo::test::beforeNextFolderOpen;
using nalvo::test::beforeNextWritingOpen;
using nalvo::test::EntryHook;
using nalvo::test::nextExclusiveCreationFails;
using nalvo::test::nextLookFails;
using nalvo::test::nextStreamCloseFails;
using nalvo::test::nextStreamFails;
using nalvo::test::nextSyncFails;
using nalvo::test::SyncHook;
using nalvo::test::takeFailure;
using nalvo::test::WritingOpenHook;

extern "C" int __real_openat(int folder, const char* name, int flags, ...);
extern "C" int __wrap_openat(int folder, const char* name, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  if (exclusive) {
    if (const int error = takeFailure(nextExclusiveCreationFails)) {
      errno = error;
      return -1;
    }
  }
  if ((flags & O_DIRECTORY) != 0) {
    if (const EntryHook hook = beforeNextFolderOpen.exchange(nullptr)) hook(folder, name);
  }
  const bool writing = (flags & O_ACCMODE) == O_WRONLY && (flags & O_CREAT) == 0;
  if (writing) {
    if (const WritingOpenHook hook = beforeNextWritingOpen.exchange(nullptr)) hook(folder, name);
  }
  const int opened = __real_openat(folder, name, flags, mode);
  if (exclusive && opened >= 0) {
    if (const EntryHook hook = afterNextExclusiveCreation.exchange(nullptr)) hook(folder, name);
  }
  if (writing) {
    if (const WritingOpenHook hook = afterNextWritingOpen.exchange(nullptr)) {
      const int error = errno;
      hook(folder, name);
      errno = error;
    }
  }
  return opened;
}

extern "C" FILE* __real_fdopen(int file, const char* mode);
extern "C" FILE* __wrap_fdopen(int file, const char* mode) {
  if (const int error = takeFailure(nextStreamFails)) {
    errno = error;
    return nullptr;
  }
  return __real_fdopen(file, mode);
}

extern "C" int __real_fstatat(int folder, const char* name, struct stat* status, int flags);
extern "C" int __wrap_fstatat(int folder, const char* name, struct stat* status, int flags) {
  if (const int error = takeFailure(nextLookFails)) {
    errno = error;
    return -1;
  }
  return __real_fstatat(folder, name, status, flags);
}

extern "C" int __real_fclose(FILE* stream);
extern "C" int __wrap_fclose(FILE* stream) {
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
  if (renamed == 0) {
    if (const EntryHook hook = afterNextRename.exchange(nullptr)) hook(to, newName);
  }
  return renamed;
}

namespace {

// Syncs `file` with `sync`, unless the next sync is to fail.
int syncWith(int (*sync)(int), int file) {
  if (const int error = takeFailure(nextSyncFails)) {
    errno = error;
    return -1;
  }
  const int synced = sync(file);
  if (synced == 0) {
    if (const SyncHook hook = afterEachSync.load()) hook(file);
  }
  return synced;
}

}  // namespace

extern "C" int __real_fsync(int file);
extern "C" int __wrap_fsync(int file) { return syncWith(__real_fsync, file); }

extern "C" int __real_fdatasync(int file);
extern "C" int __wrap_fdatasync(int file) { return syncWith(__real_fdatasync, file); }
