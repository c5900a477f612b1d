// Flushing and growing of the encoder's output.
#include "jpeg/encode/state/destination.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "nalvo/os.h"

namespace nalvo::encode {

// Bytes gather at buffer + used until room runs out; makeRoom() then enlarges a memory block, or
// for a file or callback passes the staged bytes to handOn() and starts again at zero. The first
// failure is kept, and growing or handing on stops from then on. finish() comes last, as only it
// sets total for a memory block.
EncDest EncDest::toMemory(uint8_t* block, int64_t capacity) {
  return {.kind = DestKind::Memory,
          .capacity = block != nullptr ? std::max<int64_t>(capacity, 0) : 0,
          .buffer = block};
}

EncDest EncDest::toFile(FILE* file) { return {.kind = DestKind::File, .file = file}; }

EncDest EncDest::toStream(NalvoEncodeCallback callback, void* context) {
  return {.kind = DestKind::Stream, .callback = callback, .callbackContext = context};
}

bool EncDest::fail(NalvoEncodeError reason) {
  if (ok()) failure = reason;
  return false;
}

bool EncDest::write(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    // One makeRoom() promises no more than kStagingBytes, so 1,200,000 bytes go in as 524,288,
    // 524,288 and 151,424.
    const size_t piece = std::min<size_t>(count, kStagingBytes);
    if (!ensureRoom(piece)) return false;
    std::memcpy(position(), bytes, piece);
    used += static_cast<int64_t>(piece);
    bytes += piece;
    count -= piece;
  }
  return ok();
}

bool EncDest::makeRoom() {
  if (kind == DestKind::Memory) return growTo(capacity + kStagingBytes);
  // used is zeroed before the outcome is known, so a failure drops the staged bytes.
  return handOn(buffer, std::exchange(used, 0));
}

bool EncDest::growTo(int64_t newCapacity) {
  if (!ok()) return false;
  void* grown = NALVODRUV_OsRealloc(buffer, static_cast<size_t>(newCapacity));
  if (grown == nullptr) return fail(NALVO_ENCODE_OUT_OF_MEMORY);
  // The block may have moved, so pointers from an earlier position() are stale.
  buffer = static_cast<uint8_t*>(grown);
  capacity = newCapacity;
  return true;
}

bool EncDest::handOn(const uint8_t* bytes, size_t count) {
  if (!ok() || count == 0) return ok();
  if (kind == DestKind::File) {
    if (NALVODRUV_OsFwrite(bytes, 1, count, file) != count) return fail(NALVO_ENCODE_FILE_FAILED);
  } else {
    if (callback == nullptr) return fail(NALVO_ENCODE_BAD_ARGUMENT);
    callback(callbackContext, bytes, count);
  }
  total += static_cast<int64_t>(count);
  return true;
}

bool EncDest::finish() {
  if (kind != DestKind::Memory) return makeRoom();
  total = used;
  return ok();
}

bool EncDest::closeFile() {
  if (file != nullptr && NALVODRUV_OsFclose(std::exchange(file, nullptr)) != 0) {
    return fail(NALVO_ENCODE_FILE_FAILED);
  }
  return ok();
}

}  // namespace nalvo::encode
