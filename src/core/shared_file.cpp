// Streams that share one open file through reads by offset.
#include "core/shared_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "core/atomic.h"

namespace nalvo {
namespace {

// What a shared stream keeps: its own descriptor of the file and its own position in it. A shared
// stream has no descriptor that fileno() would give, so the shares are listed with their streams,
// for a stream made over one of them in turn: a band of a region's child job.
struct Share {
  int descriptor;
  off_t position;
  FILE* stream;
  Share* next;
};

// Guards `listed` and the `next` links, not a share's `position`, which reads and seeks change
// without it.
constinit pthread_mutex_t listLock = PTHREAD_MUTEX_INITIALIZER;
constinit Share* listed = nullptr;

// A stream over callbacks has no descriptor, so `fileno()` gives -1 and the list is searched
// instead. The lock is gone on return, so `file` must stay open until the caller has duplicated
// the result.
int descriptorOf(FILE* file) {
  const int descriptor = fileno(file);
  if (descriptor >= 0) return descriptor;
  const MutexLock lock(listLock);
  for (const Share* share = listed; share; share = share->next) {
    if (share->stream == file) return share->descriptor;
  }
  return -1;
}

void list(Share& share) {
  const MutexLock lock(listLock);
  share.next = listed;
  listed = &share;
}

void unlist(const Share& share) {
  const MutexLock lock(listLock);
  // `link` is the pointer that leads to the current share, so the head of the list is unlinked
  // just as a later one is.
  for (Share** link = &listed; *link; link = &(*link)->next) {
    if (*link == &share) {
      *link = share.next;
      return;
    }
  }
}

ssize_t readShare(void* cookie, char* buffer, size_t count) {
  auto& share = *static_cast<Share*>(cookie);
  ssize_t got = 0;
  do {
    // `pread` leaves alone the file offset, which duplicated descriptors have in common, so
    // streams of one file don't move each other.
    got = pread(share.descriptor, buffer, count, share.position);
  } while (got < 0 && errno == EINTR);
  if (got > 0) share.position += got;
  return got;
}

// `offset` comes in relative to `whence` and goes out absolute. From position 100, SEEK_CUR with
// -30 gives 70, while -130 would give -30 and fails with EINVAL, the position still 100.
int seekShare(Share& share, off_t& offset, int whence) {
  off_t base = 0;
  if (whence == SEEK_CUR) base = share.position;
  if (whence == SEEK_END) {
    struct stat status {};
    if (fstat(share.descriptor, &status) != 0) return -1;
    base = status.st_size;
  }
  off_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) {
    errno = EINVAL;
    return -1;
  }
  offset = share.position = target;
  return 0;
}

int closeShare(void* cookie) {
  auto* share = static_cast<Share*>(cookie);
  // Unlisted first, so that no search can meet a closed descriptor or a freed share.
  unlist(*share);
  const int closed = close(share->descriptor);
  delete share;
  return closed;
}

#if defined(__ANDROID__)
// Bionic's streams over callbacks take positions as fpos_t.
int readShareBionic(void* cookie, char* buffer, int count) {
  return static_cast<int>(readShare(cookie, buffer, static_cast<size_t>(count)));
}

fpos_t seekShareBionic(void* cookie, fpos_t offset, int whence) {
  off_t position = offset;
  return seekShare(*static_cast<Share*>(cookie), position, whence) == 0 ? position : -1;
}

FILE* openStream(Share* share) {
  return funopen(share, readShareBionic, nullptr, seekShareBionic, closeShare);
}
#else
int seekShareGlibc(void* cookie, off64_t* offset, int whence) {
  off_t position = *offset;
  if (seekShare(*static_cast<Share*>(cookie), position, whence) != 0) return -1;
  *offset = position;
  return 0;
}

FILE* openStream(Share* share) {
  constexpr cookie_io_functions_t kShare{
      .read = readShare, .write = nullptr, .seek = seekShareGlibc, .close = closeShare};
  return fopencookie(share, "rb", kShare);
}
#endif

}  // namespace

FILE* shareFile(FILE* file) {
  const int held = file ? descriptorOf(file) : -1;
  // The duplicate keeps the open file alive after `file` is closed.
  const int descriptor = held >= 0 ? fcntl(held, F_DUPFD_CLOEXEC, 0) : -1;
  if (descriptor < 0) return nullptr;
  // The new stream starts at offset 0, wherever `file` stands.
  auto* share = new (std::nothrow) Share{descriptor, 0, nullptr, nullptr};
  FILE* stream = share ? openStream(share) : nullptr;
  if (!stream) {
    // Without a stream, `closeShare` will never run, so both are released here.
    close(descriptor);
    delete share;
    return nullptr;
  }
  // Set before listing, since the search compares it.
  share->stream = stream;
  list(*share);
  return stream;
}

OpenedFile::OpenedFile(const char* path)
    : path_(path), file_(path ? NALVODRUV_OsFopen(path, kReadingMode) : nullptr) {
  if (file_) size_ = measureFile(file_.get());
}

int64_t measureLogged(const OpenedFile& file, const Logger& log) {
  if (!file.file()) {
    return log.failPrinting(0, "Error : can't file open in getFileSize : %s",
                            file.path() ? file.path() : "(null)");
  }
  // An empty file counts as a failure too: only a size above 0 is returned as it is.
  return file.size() > 0 ? file.size()
                         : log.failPrinting(0, "Error : Illegal file open in getFileSize");
}

}  // namespace nalvo
