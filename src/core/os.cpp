// The exported memory, file and thread services.
#include "nalvo/os.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bytes.h"
#include "core/checked.h"
#include "core/log.h"

using namespace nalvo;

namespace {

// A symbolic link to a directory passes; reading from it fails later.
bool isDirectory(const char* path) {
  struct stat status {};
  // A path that lstat cannot read counts as no directory, so the fopen that follows reports the
  // error.
  return lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void* NALVODRUV_OsMalloc(size_t size) { return std::malloc(size); }
void* NALVODRUV_OsRealloc(void* block, size_t size) { return std::realloc(block, size); }
void NALVODRUV_OsFree(void* block) { std::free(block); }

void* NALVODRUV_OsMemset(void* destination, int value, size_t count) {
  return std::memset(destination, value, count);
}

void* NALVODRUV_OsMemcpy(void* destination, const void* source, size_t count) {
  return std::memcpy(destination, source, count);
}

// The raw block's address is kept in the 8 bytes before the aligned one.
void* DRUV_FakeMalloc(void* /*owner*/, uint32_t size) {
  constexpr uint32_t kAlignment = 16;
  // Adding 47 and cutting down to a multiple of 16 leaves at least 32 bytes beyond `size`: 100
  // becomes 147, then 144. The block starts at most 23 bytes in with 8-byte pointers, so it fits.
  // A total beyond 32 bits gives null.
  const auto padded = (CheckedSize(size) + 3 * kAlignment - 1).as<uint32_t>();
  if (!padded) return nullptr;
  auto* raw = static_cast<uint8_t*>(NALVODRUV_OsMalloc(*padded / kAlignment * kAlignment));
  if (!raw) return nullptr;
  const auto address = reinterpret_cast<uintptr_t>(raw);
  // Adding the pointer's size before rounding keeps room for it in front: a raw address ending in
  // 0 moves up 16 bytes, one ending in 8 moves up 8.
  uint8_t* block = raw + (roundUp(address + sizeof raw, kAlignment) - address);
  storeUnaligned(block - sizeof raw, raw);
  return block;
}

// Takes only null or a block from DRUV_FakeMalloc, since it reads the raw address from just in
// front of the block.
void DRUV_FakeFree(void* block) {
  if (block) NALVODRUV_OsFree(loadUnaligned<void*>(static_cast<uint8_t*>(block) - sizeof(void*)));
}

FILE* NALVODRUV_OsFopen(const char* path, const char* mode) {
  // Reading modes need the directory check because fopen can open a directory for reading; modes
  // that write fail on one by themselves.
  if (!path || !mode || (mode[0] == 'r' && isDirectory(path))) return nullptr;
  return std::fopen(path, mode);
}

FILE* NALVODRUV_OpenFile(const char* path) {
  FILE* file = NALVODRUV_OsFopen(path, "rb");
  return file ? file : NALVO_INVALID_FILE;
}

// Null gives -1, the same value as EOF from a failed fclose.
int NALVODRUV_CloseFile(FILE* file) { return file ? std::fclose(file) : -1; }
int NALVODRUV_OsFclose(FILE* file) { return NALVODRUV_CloseFile(file); }

size_t NALVODRUV_ReadFile(FILE* file, void* buffer, size_t count) {
  return std::fread(buffer, 1, count, file);
}

size_t NALVODRUV_OsFread(void* buffer, size_t size, size_t count, FILE* file) {
  return std::fread(buffer, size, count, file);
}

size_t NALVODRUV_OsFwrite(const void* buffer, size_t size, size_t count, FILE* file) {
  // SIZE_MAX marks refused arguments, an empty write among them, apart from the short count of a
  // failed write.
  if (!buffer || size == 0 || count == 0 || !file) return SIZE_MAX;
  return std::fwrite(buffer, size, count, file);
}

int NALVODRUV_OsFseek(FILE* file, int64_t offset, int whence) {
  return std::fseek(file, offset, whence);
}
int64_t NALVODRUV_OsFtell(FILE* file) { return std::ftell(file); }

// Returns the resulting position, not a status: offset 0 from SEEK_END gives the file's length.
int64_t NALVODRUV_SeekFile(FILE* file, int64_t offset, int whence) {
  NALVODRUV_OsFseek(file, offset, whence);
  return NALVODRUV_OsFtell(file);
}

// Default attributes already mean a joinable thread of system scope.
int NALVODRUV_OsThreadCreate(void* (*routine)(void*), void* argument, pthread_t* thread) {
  pthread_t started;
  // Success is 1 and failure 0, the reverse of pthread's convention, and `*thread` is written only
  // on success.
  if (pthread_create(&started, nullptr, routine, argument) != 0) {
    return kJpegStatLog.failPrinting(0, "pthread_create fail");
  }
  *thread = started;
  return 1;
}

// Blocks until the thread ends, whatever limit is passed, and drops the routine's result.
int NALVODRUV_OsThreadWait(pthread_t thread, int /*timeLimit*/) {
  return pthread_join(thread, nullptr);
}

int NALVODRUV_OsThreadMutex_Init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes) {
  return pthread_mutex_init(mutex, attributes);
}

int NALVODRUV_OsThreadMutex_Lock(pthread_mutex_t* mutex) { return pthread_mutex_lock(mutex); }
int NALVODRUV_OsThreadMutex_Unlock(pthread_mutex_t* mutex) { return pthread_mutex_unlock(mutex); }
void NALVODRUV_OsThreadMutex_Close(pthread_mutex_t* /*mutex*/) {}

int NALVODRUV_OsSleep(uint32_t microseconds) { return usleep(microseconds); }
// Counts the process's CPU time, so time spent asleep hardly shows.
clock_t NALVODRUV_OsClock() { return clock(); }
void NALVODRUV_CheckExStatus(int32_t* status) { *status = 0; }
