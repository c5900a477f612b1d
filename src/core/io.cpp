// Opening, seeking and reading the five kinds of byte source.
#include "core/io.h"

#include <algorithm>
#include <cstring>

#include "core/shared_file.h"
#include "core/status.h"

using namespace nalvo;

namespace {

// Opening makes a handle whose kind later decides how seeking, reading and closing are done:
// through a FILE, by moving over the caller's memory, or through the caller's stream callbacks.
// The handle's position is shared by these paths, and it moves only by what was really delivered
// or reached. Reads may therefore come back short, and readFully() repeats them for callers that
// need a full count.
constexpr int64_t kFailed = -1;

IOHandlePtr newHandle(uint32_t kind) {
  IOHandlePtr io(allocateRecord<IOHandle>().release());
  if (!io) return failWith(ErrorCode::OutOfMemory, nullptr);
  io->kind = kind;
  io->blockSize = kWindowSize;
  return io;
}

// Takes `file`, which is open at the start of the file that `io.source` names.
bool adoptPath(IOHandle& io, FILE* file) {
  io.file = file;
  if (!io.file) return failWith(ErrorCode::CannotOpen, false);
  // A size of 0 stands for one not known yet, so the file is measured; any other size is taken as
  // given, without a look at the file.
  if (io.size == 0) io.size = measureFile(io.file);
  if (io.size < 0) return false;
  io.pathCopy = duplicateText(static_cast<const char*>(io.source));
  return io.pathCopy || failWith(ErrorCode::OutOfMemory, false);
}

bool openPath(IOHandle& io) {
  return adoptPath(io, NALVODRUV_OsFopen(static_cast<const char*>(io.source), kReadingMode));
}

bool openMemory(const IOHandle& io) {
  return (io.source && io.size > 0) || failWith(ErrorCode::EmptySource, false);
}

// The FILE moves from source to file, which leaves source null. With a size given, the file stays
// where the caller had it; with 0, it is wound back to its beginning, after startOffset has kept
// the place where it stood.
bool openFile(IOHandle& io) {
  io.file = static_cast<FILE*>(std::exchange(io.source, nullptr));
  if (!io.file) return failWith(ErrorCode::CannotOpen, false);
  io.startOffset = NALVODRUV_OsFtell(io.file);
  return io.size != 0 || NALVODRUV_SeekFile(io.file, 0, SEEK_SET) >= 0;
}

// Where a seek in memory or in a stream leads; negative when it is refused.
int64_t seekTarget(const IOHandle& io, int64_t offset, int whence) {
  int64_t target = io.position;
  if (whence == SEEK_SET) return offset;
  // A sum past the largest offset becomes that largest offset, which a memory source then cuts
  // down to its end.
  if (whence == SEEK_CUR && __builtin_add_overflow(io.position, offset, &target)) return INT64_MAX;
  // Only offsets back from the end are taken: with a size of 100, -10 leads to 90 and 10 is
  // refused. A negative size counts as 0.
  if (whence == SEEK_END) return offset > 0 ? kFailed : std::max<int64_t>(io.size, 0) + offset;
  return target;
}

int64_t seekFile(IOHandle& io, int64_t offset, int whence) {
  if (NALVODRUV_OsFseek(io.file, offset, whence) != 0) return kFailed;
  // The position is asked of the FILE rather than worked out, so it is right for each whence.
  const int64_t position = NALVODRUV_OsFtell(io.file);
  return position < 0 ? kFailed : io.position = position;
}

int64_t seekMemory(IOHandle& io, int64_t offset, int whence) {
  const int64_t target = seekTarget(io, offset, whence);
  // A target past the end stops at the end, so 150 in 100 bytes gives 100, while one before the
  // start is refused and leaves the position alone.
  return target < 0 ? kFailed : io.position = std::min(target, io.size);
}

int64_t seekStream(IOHandle& io, int64_t offset, int whence) {
  if (whence == SEEK_SET && !io.rewind) return 0;
  const int64_t target = seekTarget(io, offset, whence);
  if (target < 0) return kFailed;
  // Only relative seeks go forward from here. From position 100, SEEK_CUR with 50 skips 50 bytes,
  // but SEEK_SET to 150 rewinds and skips 150.
  if (whence != SEEK_SET && target >= io.position) {
    if (target == io.position) return target;
    if (!io.skip) return kFailed;
    io.skip(io.source, nullptr, target - io.position);
    return io.position = target;
  }
  // A stream runs forward only: going back means starting again from its beginning.
  if (!io.rewind || (target != 0 && !io.skip)) return kFailed;
  io.rewind(io.source, nullptr, 0);
  // Set before the skip, so that if the skip fails, the position still tells of the start, where
  // the rewind led.
  io.position = 0;
  const int64_t reached = target == 0 ? 0 : io.skip(io.source, nullptr, target);
  return reached < 0 ? kFailed : io.position = reached;
}

// Passes over up to `count` bytes of a memory source and returns them.
std::span<uint8_t> takeMemory(IOHandle& io, size_t count) {
  if (!io.source || io.position >= io.size) return {};
  const std::span bytes(static_cast<uint8_t*>(io.source) + io.position,
                        std::min<size_t>(count, io.size - io.position));
  io.position += static_cast<int64_t>(bytes.size());
  return bytes;
}

// Passes on 0 and negative results unchanged, and keeps them from moving the position.
int64_t advance(IOHandle& io, int64_t delivered) {
  if (delivered > 0) io.position += delivered;
  return delivered;
}

}  // namespace

size_t nalvo::readFully(IOHandle& io, void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const int64_t got = NALVODRUV_Read_IO(&io, static_cast<uint8_t*>(buffer) + done, count - done);
    // The end of the source and a failed read both stop here, so a short count does not tell which
    // it was.
    if (got < 1) break;
    done += got;
  }
  return done;
}

// Moves the file to its end to learn the size and leaves it at its start, so a caller's earlier
// place in it is lost.
int64_t nalvo::measureFile(FILE* file) {
  if (NALVODRUV_OsFseek(file, 0, SEEK_END) != 0) return kFailed;
  const int64_t size = NALVODRUV_OsFtell(file);
  return NALVODRUV_OsFseek(file, 0, SEEK_SET) == 0 ? size : kFailed;
}

char* nalvo::duplicateText(const char* text) {
  const size_t size = std::strlen(text) + 1;
  void* copy = NALVODRUV_OsMalloc(size);
  return copy ? static_cast<char*>(std::memcpy(copy, text, size)) : nullptr;
}

IOHandle* NALVODRUV_Open_IO(uint32_t kind, const void* source, uint32_t size) {
  const auto is = [kind](IOKind other) { return static_cast<IOKind>(kind) == other; };
  // A stream is refused here because it needs callbacks, which NALVODRUV_Open_Stream takes.
  if (!is(IOKind::Path) && !is(IOKind::File) && !is(IOKind::Memory) && !is(IOKind::OwnedMemory)) {
    return failWith(ErrorCode::SourceKind, nullptr);
  }
  IOHandlePtr io = newHandle(kind);
  if (!io) return nullptr;
  io->source = const_cast<void*>(source);
  io->size = size;
  const bool opened = is(IOKind::Path)   ? openPath(*io)
                      : is(IOKind::File) ? openFile(*io)
                                         : openMemory(*io);
  return opened ? io.release() : nullptr;
}

IOHandle* nalvo::openPathHandle(FILE* file, const char* path, int64_t size) {
  // Owns the file while the path and size are checked and the handle is made, so a refusal on the
  // way does not leave it open.
  FilePtr owned(file);
  IOHandlePtr io = path && size >= 0 && size <= UINT32_MAX ? newHandle(NALVO_IO_PATH) : nullptr;
  if (!io) return nullptr;
  io->source = const_cast<char*>(path);
  io->size = size;
  // The handle closes the file from here on, whether or not it opens.
  return adoptPath(*io, owned.release()) ? io.release() : nullptr;
}

IOHandle* NALVODRUV_Open_Stream(void* context, IOReadFn read, IOSkipFn skip, IORewindFn rewind,
                                int32_t size) {
  IOHandlePtr io = newHandle(NALVO_IO_STREAM);
  if (!io) return nullptr;
  io->source = context;
  io->size = size;
  io->read = read;
  io->skip = skip;
  io->rewind = rewind;
  return io.release();
}

int64_t NALVODRUV_Seek_IO(IOHandle* io, int64_t offset, int whence) {
  if (!io) return kFailed;
  switch (kindOf(*io)) {
    case IOKind::Path:
    case IOKind::File:
      return seekFile(*io, offset, whence);
    case IOKind::Memory:
    case IOKind::OwnedMemory:
      return seekMemory(*io, offset, whence);
    case IOKind::Stream:
      return seekStream(*io, offset, whence);
  }
  return kFailed;
}

int64_t NALVODRUV_Read_IO(IOHandle* io, void* buffer, size_t count) {
  if (!io) return kFailed;
  switch (kindOf(*io)) {
    case IOKind::Path:
    case IOKind::File:
      return advance(*io, static_cast<int64_t>(NALVODRUV_ReadFile(io->file, buffer, count)));
    case IOKind::Memory:
    case IOKind::OwnedMemory: {
      const auto bytes = takeMemory(*io, count);
      std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(buffer));
      return std::ssize(bytes);
    }
    case IOKind::Stream:
      return io->read ? advance(*io, io->read(io->source, buffer, count)) : kFailed;
  }
  return kFailed;
}

int64_t NALVODRUV_Read_IO2(IOHandle* io, uint8_t** buffer, size_t count) {
  if (!io || !buffer) return kFailed;
  if (!isMemory(*io)) return NALVODRUV_Read_IO(io, *buffer, count);
  const auto bytes = takeMemory(*io, count);
  // Memory is handed out without a copy: the caller's pointer is changed to point into the source,
  // so the data must be read through *buffer after the call. At the end of the source the pointer
  // stays as it was.
  if (bytes.data()) *buffer = bytes.data();
  return std::ssize(bytes);
}

int NALVODRUV_Close_IO(IOHandle* io) {
  if (!io) return 0;
  switch (kindOf(*io)) {
    case IOKind::Path:
      // Only a file opened by path is closed with its handle; a FILE that the caller passed in
      // stays open.
      NALVODRUV_CloseFile(io->file);
      [[fallthrough]];
    case IOKind::Memory:
    case IOKind::File:
    case IOKind::Stream:
    case IOKind::OwnedMemory:
      NALVODRUV_OsFree(io->pathCopy);
      NALVODRUV_OsFree(io);
      return 1;
  }
  return 0;
}
