// Preloaded into the JVM of the Java tests, where the test hooks on open that are linked into the C
// tests cannot reach: while a test has a name armed, each open of that name for reading is
// followed by the rename of a new file holding the replacement over it, as another program's save
// would do, and counted, apart where it left a descriptor that a child would inherit. Every other
// open passes straight through.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using Open = int (*)(const char*, int, ...);
using Fopen = FILE* (*)(const char*, const char*);

struct Armed {
  std::mutex lock;
  std::string path;
  std::vector<char> replacement;
  int opens = 0;
  int inheritable = 0;  // opens that left a descriptor that a child would inherit
  bool failed = false;
};

std::atomic<bool> isArmed{false};

Armed& armed() {
  static Armed* state = new Armed;  // never destroyed: opens may come after exit begins
  return *state;
}

bool writeWhole(int file, const std::vector<char>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(file, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// Whether `file` is a descriptor that is not closed on exec.
bool inheritable(int file) {
  const int flags = file >= 0 ? fcntl(file, F_GETFD) : -1;
  return flags >= 0 && (flags & FD_CLOEXEC) == 0;
}

void replaceAfterOpen(const char* path, int opened) {
  if (!isArmed.load() || !path) return;
  Armed& state = armed();
  const std::lock_guard hold(state.lock);
  if (state.path != path) return;
  ++state.opens;
  if (inheritable(opened)) ++state.inheritable;
  static const Open realOpen = next<Open>("open");
  const std::string beside = state.path + ".replacing";
  const int file = realOpen(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool written = file >= 0 && writeWhole(file, state.replacement);
  if (file >= 0) close(file);
  if (!written || std::rename(beside.c_str(), state.path.c_str()) != 0) state.failed = true;
}

int descriptorOf(int file) { return file; }
int descriptorOf(FILE* file) { return file ? fileno(file) : -1; }

template <typename Opened>
Opened afterOpen(const char* path, bool reading, Opened opened) {
  if (reading) {
    const int error = errno;
    replaceAfterOpen(path, descriptorOf(opened));
    errno = error;
  }
  return opened;
}

mode_t modeOf(int flags, va_list arguments) {
  const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return creates ? va_arg(arguments, mode_t) : 0;
}

bool readsOnly(int flags) { return (flags & O_ACCMODE) == O_RDONLY; }
bool readsOnly(const char* mode) { return mode && mode[0] == 'r' && !std::strchr(mode, '+'); }

}  // namespace

extern "C" {

// Arms `path` with `count` bytes of replacement, or disarms with a null path.
[[gnu::visibility("default")]] void nalvoTestReplaceAfterOpens(const char* path, const void* bytes,
                                                               size_t count) {
  Armed& state = armed();
  const std::lock_guard hold(state.lock);
  isArmed.store(path != nullptr);
  state.path = path ? path : "";
  const auto* first = static_cast<const char*>(bytes);
  state.replacement.assign(first, first + (bytes ? count : 0));
  state.opens = 0;
  state.inheritable = 0;
  state.failed = false;
}

// The reading opens of the armed name since it was armed, or -1 if a replacement failed.
[[gnu::visibility("default")]] int nalvoTestOpensOfReplaced() {
  Armed& state = armed();
  const std::lock_guard hold(state.lock);
  return state.failed ? -1 : state.opens;
}

// Those of them that left a descriptor that is not closed on exec.
[[gnu::visibility("default")]] int nalvoTestInheritableOpensOfReplaced() {
  Armed& state = armed();
  const std::lock_guard hold(state.lock);
  return state.inheritable;
}

[[gnu::visibility("default")]] int open(const char* path, int flags, ...) {
  static const Open real = next<Open>("open");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return afterOpen(path, readsOnly(flags), real(path, flags, mode));
}

[[gnu::visibility("default")]] FILE* fopen(const char* path, const char* mode) {
  static const Fopen real = next<Fopen>("fopen");
  return afterOpen(path, readsOnly(mode), real(path, mode));
}

// A 64-bit system's files need no other forms.
[[gnu::visibility("default"), gnu::alias("open")]] int open64(const char* path, int flags, ...);
[[gnu::visibility("default"), gnu::alias("fopen")]] FILE* fopen64(const char* path,
                                                                  const char* mode);

}  // extern "C"
