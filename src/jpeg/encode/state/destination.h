// Where the encoder's bytes go: a file, a memory block that grows, or the caller's callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "nalvo/jpeg_encode.h"

namespace nalvo::encode {

enum class DestKind : int32_t { File = 0, Memory = 1, Stream = 4 };

// The size of the staging area of files and streams, and the step by which a memory block grows.
inline constexpr int64_t kStagingBytes = int64_t{512} * 1024;

// Every byte of a stream passes through one of these. A writer first asks for room for the most it
// can write. The first failure stays, and no room is granted after it.
struct EncDest {
  DestKind kind = DestKind::File;
  int64_t capacity = 0;
  int64_t used = 0;   // the write position in `buffer`
  int64_t total = 0;  // bytes handed on so far; after finish(), the length of the stream
  FILE* file = nullptr;
  uint8_t* buffer = nullptr;  // the caller's block, or the encoder's staging area
  NalvoEncodeCallback callback = nullptr;
  void* callbackContext = nullptr;
  NalvoEncodeError failure = NALVO_ENCODE_OK;

  // A null block, or a negative capacity, holds nothing.
  static EncDest toMemory(uint8_t* block, int64_t capacity);
  static EncDest toFile(FILE* file);
  static EncDest toStream(NalvoEncodeCallback callback, void* context);

  bool ok() const { return failure == NALVO_ENCODE_OK; }

  // Records the reason unless there is an earlier one. Always false.
  bool fail(NalvoEncodeError reason);

  // Leaves `bytes` free at position(), by flushing or growing. At most kStagingBytes.
  [[nodiscard]] bool ensureRoom(size_t bytes) {
    return ok() && (static_cast<int64_t>(bytes) <= capacity - used || makeRoom());
  }

  uint8_t* position() const { return buffer + used; }
  void advanceTo(const uint8_t* end) { used = end - buffer; }

  // Appends any number of bytes.
  bool write(const uint8_t* bytes, size_t count);

  // Empties the staging area, or makes the block kStagingBytes larger.
  bool makeRoom();

  // Gives a memory block a larger capacity. A failure leaves the old block in place.
  bool growTo(int64_t newCapacity);

  // Passes bytes straight to the file or the callback. Nothing may be staged before them.
  bool handOn(const uint8_t* bytes, size_t count);

  // Hands on what is staged and settles `total`.
  bool finish();

  // Closes the file, which is when a full disk may first show.
  bool closeFile();
};

}  // namespace nalvo::encode
