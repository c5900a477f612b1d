// The window through which a GIF is read.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "nalvo/io.h"

// When fewer than `needed` bytes are available, moves them to the front of `buffer`, which holds
// GIFDecoderInfo::kCapacity, and fills the rest. Returns whether `needed` are available afterwards.
NALVO_EXPORT int DRUVI_CheckBuffer(uint32_t needed, IOHandle* io, uint8_t* buffer,
                                   uint32_t* available, uint32_t* position);

struct GIFDecoderInfo {
  static constexpr uint32_t kCapacity = 4096;

  IOHandle* io = nullptr;
  uint32_t available = 0;
  uint32_t position = 0;
  uint8_t buffer[kCapacity];

  // The next `count` bytes, valid until the next call; null when the data ends before them.
  const uint8_t* peek(uint32_t count) {
    return DRUVI_CheckBuffer(count, io, buffer, &available, &position) ? buffer + position
                                                                       : nullptr;
  }

  // The same, and moves past them.
  const uint8_t* take(uint32_t count) {
    const uint8_t* bytes = peek(count);
    if (bytes) {
      position += count;
      available -= count;
    }
    return bytes;
  }
};
