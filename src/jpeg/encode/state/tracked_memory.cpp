// The list of an encoder's blocks, and the arrays of samples and coefficients made from it.
#include "jpeg/encode/state/tracked_memory.h"

#include <cstring>

#include "jpeg/encode/state/log.h"
#include "jpeg/encode/state/rounding.h"
#include "nalvo/os.h"

namespace nalvo::encode {
namespace {

// Working memory comes from __ruv_enc_fake_malloc, which aligns and lists each block so that
// __ruv_jpeg_enc_release_mem can free them together. allocateRows builds the sample and block
// arrays from two such blocks. If the second fails, the first stays listed until release, and the
// encoder's output holds the error. request_virt_barray and ruv_jpeg_enc_realloc bypass the list,
// so their callers own the result.
constexpr size_t kAlignment = 32;
constexpr size_t kRowGranule = 16;
constexpr uint8_t kMidGray = 128;

// One block of row pointers and one of rows; rows[0] is the address of the latter.
template <typename T>
T** allocateRows(JEInfo& encoder, size_t rowLength, uint32_t rowCount) {
  T** rows = allocateTracked<T*>(encoder, rowCount);
  if (rows == nullptr) return nullptr;
  auto* storage =
      static_cast<T*>(__ruv_enc_fake_malloc(&encoder, rowCount * rowLength * sizeof(T)));
  if (storage == nullptr) return nullptr;
  for (uint32_t row = 0; row < rowCount; ++row) rows[row] = storage + row * rowLength;
  return rows;
}

}  // namespace

void* __ruv_enc_fake_malloc(JEInfo* encoder, size_t size) {
  TrackedBlocks& memory = encoder->memory;
  // The 31 spare bytes let the start move up to a multiple of 32 wherever the block lies. A sum
  // that wraps comes out below size and is refused.
  size_t space = size + kAlignment - 1;
  const bool possible = memory.count < kMaxTrackedBlocks && space >= size;
  void* const raw = possible ? NALVODRUV_OsMalloc(space) : nullptr;
  if (raw == nullptr) {
    logReason("__ruv_enc_fake_malloc", kAllocationFailed, 212);
    encoder->output.fail(NALVO_ENCODE_OUT_OF_MEMORY);
    return nullptr;
  }
  void* aligned = raw;
  std::align(kAlignment, size, aligned, space);
  // Callers know only the aligned address, while NALVODRUV_OsFree needs the raw one.
  memory.slots[memory.count++] = {raw, aligned};
  return aligned;
}

void __ruv_enc_fake_free(JEInfo* encoder, const void* block) {
  for (TrackedBlocks::Slot& slot : std::span(encoder->memory.slots.data(), encoder->memory.count)) {
    if (slot.aligned != block) continue;
    NALVODRUV_OsFree(slot.raw);
    // Clearing the slot keeps release from freeing the block again. The count stays, so freed
    // blocks still use up kMaxTrackedBlocks.
    slot = {};
    return;
  }
}

void __ruv_jpeg_enc_release_mem(JEInfo* encoder) {
  if (encoder == nullptr) return;
  // The streams of an unfinished column encode grow as a caller's block does, so they are unlisted.
  if (encoder->columnRows != nullptr) {
    // frame.imcuRows is taken as the length of columnRows, so it must not change while those rows
    // exist.
    for (const EncColumnRow& row : std::span(encoder->columnRows, encoder->frame.imcuRows)) {
      NALVODRUV_OsFree(row.output.buffer);
    }
    encoder->columnRows = nullptr;
  }
  TrackedBlocks& memory = encoder->memory;
  while (memory.count > 0) NALVODRUV_OsFree(memory.slots[--memory.count].raw);
}

void EncoderDeleter::operator()(JEInfo* encoder) const {
  // The list lies inside the JEInfo, so its blocks must go first.
  __ruv_jpeg_enc_release_mem(encoder);
  NALVODRUV_OsFree(encoder);
}

uint8_t** __ruv_jpeg_enc_alloc_sample_arry(JEInfo* encoder, uint32_t width, uint32_t rows,
                                           uint32_t* cleared) {
  const size_t rowLength = en_round_up_pow2(width, kRowGranule);
  uint8_t** samples = allocateRows<uint8_t>(*encoder, rowLength, rows);
  // One call fills all rows because they lie end to end; without rows, samples[0] does not exist.
  if (samples != nullptr && rows > 0) std::memset(samples[0], kMidGray, rowLength * rows);
  if (cleared != nullptr) *cleared = 0;
  return samples;
}

Block** __ruv_jpeg_enc_alloc_block_arry(JEInfo* encoder, uint32_t blocksPerRow, uint32_t rows,
                                        int /*unused*/) {
  // The rounding counts blocks, not bytes: 20 blocks take a row of 32.
  return allocateRows<Block>(*encoder, en_round_up_pow2(blocksPerRow, kRowGranule), rows);
}

EncVirtBarray* request_virt_barray(const void* /*unused*/, uint8_t preZero, uint32_t blocksPerRow,
                                   uint32_t rows, uint32_t rowsAtOnce) {
  void* storage = NALVODRUV_OsMalloc(sizeof(EncVirtBarray));
  if (storage == nullptr) return nullptr;
  return new (storage) EncVirtBarray{nullptr, rows, blocksPerRow, rowsAtOnce, preZero != 0};
}

void* ruv_jpeg_enc_realloc(void* block, size_t size, size_t increment) {
  if (block == nullptr) return nullptr;
  void* grown = NALVODRUV_OsRealloc(block, size + increment);
  if (grown == nullptr) NALVODRUV_OsFree(block);
  return grown;
}

}  // namespace nalvo::encode
