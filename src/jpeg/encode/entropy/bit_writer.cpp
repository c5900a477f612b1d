// The ends of entropy-coded segments.
#include "jpeg/encode/entropy/bit_writer.h"

#include <utility>

namespace nalvo::encode {

// Closes entropy-coded segments on byte boundaries and adapts the inline bit writer to the
// exported calls.
bool padToByte(EncWorkState& state) {
  // Seven ones complete any partial byte. With 3 bits pending, 5 ones fill the byte and the other
  // 2 are dropped by the reset below.
  const bool written = state.pending.count == 0 || writeBits(state, 0x7F, 7);
  state.pending = {};
  return written;
}

bool writeRestartMarker(EncWorkState& state, uint32_t number) {
  if (!padToByte(state) || !state.dest->ensureRoom(2)) return false;
  uint8_t* out = state.dest->position();
  *out++ = kMarkerPrefix;
  *out++ = static_cast<uint8_t>(static_cast<uint8_t>(Marker::Rst0) + number % 8);
  state.dest->advanceTo(out);
  return true;
}

int __ruv_jpeg_enc_write_bits(EncWorkState* state, uint32_t code, uint32_t length) {
  // The 64-bit one keeps the shift defined at length 32, where the mask must keep all bits.
  return length <= 32 && writeBits(*state, code & ((uint64_t{1} << length) - 1), length);
}

int __ruv_jpeg_enc_finish_compression(JEInfo* encoder) { return padToByte(encoder->entropy); }

int __ruv_jpeg_enc_flush_buffer(JEInfo* encoder, EncDest* dest) {
  if (!encoder->gathersStatistics || dest->kind == DestKind::Memory) return dest->makeRoom();
  dest->total += std::exchange(dest->used, 0);
  return 1;
}

}  // namespace nalvo::encode
