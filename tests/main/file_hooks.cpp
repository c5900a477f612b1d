// The linker routes the library's openat and fdopen here, so that a test can make one of them fail
// or change what it meets.
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "support/file_failure.h"

using nalvo::test::afterNextWritingOpen;
using nalvo::test::beforeNextFolderOpen;
using nalvo::test::beforeNextWritingOpen;
using nalvo::test::nextExclusiveCreationFails;
using nalvo::test::nextStreamFails;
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
  if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
    if (const int error = takeFailure(nextExclusiveCreationFails)) {
      errno = error;
      return -1;
    }
  }
  if ((flags & O_DIRECTORY) != 0) {
    if (const WritingOpenHook hook = beforeNextFolderOpen.exchange(nullptr)) hook(folder, name);
  }
  const bool writing = (flags & O_ACCMODE) == O_WRONLY && (flags & O_CREAT) == 0;
  if (writing) {
    if (const WritingOpenHook hook = beforeNextWritingOpen.exchange(nullptr)) hook(folder, name);
  }
  const int opened = __real_openat(folder, name, flags, mode);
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
