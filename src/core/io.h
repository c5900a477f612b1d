// The library's own view of a byte source.
#pragma once

#include <cstdint>
#include <memory>

#include "core/memory.h"
#include "nalvo/io.h"
#include "nalvo/os.h"

namespace nalvo {

enum class IOKind : uint32_t {
  Path = NALVO_IO_PATH,
  Memory = NALVO_IO_MEMORY,
  File = NALVO_IO_FILE,
  Stream = NALVO_IO_STREAM,
  OwnedMemory = NALVO_IO_OWNED_MEMORY,
};

constexpr int32_t kWindowSize = 16'384;

// How the library opens a file to read it: closed on exec, so that no program that another thread
// of the app starts meanwhile inherits the file.
inline constexpr char kReadingMode[] = "rbe";

using IOHandlePtr = std::unique_ptr<IOHandle, DeleteWith<NALVODRUV_Close_IO>>;
using FilePtr = std::unique_ptr<FILE, DeleteWith<NALVODRUV_CloseFile>>;

inline IOKind kindOf(const IOHandle& io) { return static_cast<IOKind>(io.kind); }

inline bool isMemory(const IOHandle& io) {
  return kindOf(io) == IOKind::Memory || kindOf(io) == IOKind::OwnedMemory;
}

// Copies `count` bytes, through as many short reads as it takes. Fewer only when the source ends.
size_t readFully(IOHandle& io, void* buffer, size_t count);

// The length of a file, which is left at its start; negative on failure.
int64_t measureFile(FILE* file);

// A copy of `text` from the C heap, or null.
char* duplicateText(const char* text);

}  // namespace nalvo
