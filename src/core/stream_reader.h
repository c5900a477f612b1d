// The window through which parsers read a byte source.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/bytes.h"
#include "core/export.h"
#include "core/io.h"
#include "core/memory.h"

namespace nalvo {

// At most kWindowSize bytes of a source. Over memory the window lies in the source itself, and
// data() + left is always the handle's position. Call fill(n) before taking n bytes.
struct StreamReader {
  IOHandle* io = nullptr;
  uint32_t total = 0;  // bytes brought into the window or skipped so far
  uint32_t sourceSize = 0;
  int32_t offset = 0;  // of the next unread byte in the window
  int32_t left = 0;    // unread bytes from there on
  uint8_t* window = nullptr;

  // Makes `count` bytes available; false when the data ends first or no window holds that many.
  [[nodiscard]] bool fill(int32_t count) { return (count >= 0 && left >= count) || refill(count); }

  // Passes over `count` bytes. When they reach beyond the window, one more byte must follow.
  [[nodiscard]] bool skip(uint32_t count);

  // Empties the window and moves the source, so that the next byte is the one at `position`.
  [[nodiscard]] bool seek(int64_t position);

  // The source offset of the next unread byte.
  int64_t position() const { return io->position - left; }

  const uint8_t* data() const { return window + offset; }

  bool startsWith(std::string_view text) const {
    return left >= std::ssize(text) && std::memcmp(data(), text.data(), text.size()) == 0;
  }

  // Consumes bytes that fill() has made available, and returns the first of them.
  const uint8_t* take(int32_t count) {
    offset += count;
    left -= count;
    return data() - count;
  }
  uint8_t takeByte() { return *take(1); }
  uint16_t takeBe16() { return loadBe16(take(2)); }

 private:
  bool refill(int32_t count);
};
static_assert(sizeof(StreamReader) == 32, "callers of the exported stages build these");

// A reader together with its window's block. The window pointer may wander into the source (a
// stream can become memory during a parse), so the block is owned apart from it.
class ScopedReader : public StreamReader {
 public:
  // Starts at the handle's position. False when out of memory.
  [[nodiscard]] bool open(IOHandle& source);

 private:
  Buffer<uint8_t> block_;
};

enum class FillResult : int32_t { Failed = 0, Refilled = 1, AlreadyThere = 2 };

NALVO_EXPORT FillResult DRUVJ_CheckBuffer(StreamReader* reader, int32_t count);

// The window for a reader built by hand: a borrowed buffer itself, else a new block.
NALVO_EXPORT uint8_t* DRUVJ_AllocateStreamBuffer(IOHandle* io);

// Takes what DRUVJ_AllocateStreamBuffer returned, not the reader's current window.
NALVO_EXPORT void DRUVJ_ReleaseStreamBuffer(IOHandle* io, uint8_t* buffer);

}  // namespace nalvo
