// Putting single codes into an entropy-coded stream, and ending one of its segments.
#pragma once

#include "core/export.h"
#include "core/marker_walker.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

// Appends the `length` bits of `code`, at most 32. Whole bytes go out, with a zero after each 0xFF.
inline bool writeBits(EncWorkState& state, uint32_t code, uint32_t length) {
  constexpr size_t kMostBytes = 8;
  PendingBits& pending = state.pending;
  if (!state.dest->ensureRoom(kMostBytes)) return false;
  const uint64_t bits = pending.bits << length | code;
  uint32_t count = pending.count + length;
  uint8_t* out = state.dest->position();
  while (count >= 8) {
    count -= 8;
    const auto byte = static_cast<uint8_t>(bits >> count);
    *out++ = byte;
    if (byte == kMarkerPrefix) *out++ = 0;
  }
  pending = {bits, count};
  state.dest->advanceTo(out);
  return true;
}

// Fills the last byte with ones.
bool padToByte(EncWorkState& state);

// Pads, then writes RSTn for the low three bits of `number`.
bool writeRestartMarker(EncWorkState& state, uint32_t number);

// writeBits for a code that may have stray bits above its length. Returns 1 or 0.
NALVO_EXPORT int __ruv_jpeg_enc_write_bits(EncWorkState* state, uint32_t code, uint32_t length);

// Pads the encoder's own stream. Returns 1 or 0.
NALVO_EXPORT int __ruv_jpeg_enc_finish_compression(JEInfo* encoder);

// Empties a staging area or grows a memory block, full or not. A statistics scan only rewinds.
NALVO_EXPORT int __ruv_jpeg_enc_flush_buffer(JEInfo* encoder, EncDest* dest);

}  // namespace nalvo::encode
