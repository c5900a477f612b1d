// The encoder's working memory: aligned blocks that it lists and frees together.
#pragma once

#include <memory>
#include <new>

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

// An aligned block that lives until it is freed or the encoder is released. Null, with the encoder
// failed, when there is no memory or the list is full.
NALVO_EXPORT void* __ruv_enc_fake_malloc(JEInfo* encoder, size_t size);

// Frees one such block; anything else is ignored.
NALVO_EXPORT void __ruv_enc_fake_free(JEInfo* encoder, const void* block);

// Frees every block of the encoder. The JEInfo itself is freed with NALVODRUV_OsFree.
NALVO_EXPORT void __ruv_jpeg_enc_release_mem(JEInfo* encoder);

// Rows of mid-gray samples, each a whole number of vectors long. `cleared` may be null.
NALVO_EXPORT uint8_t** __ruv_jpeg_enc_alloc_sample_arry(JEInfo* encoder, uint32_t width,
                                                        uint32_t rows, uint32_t* cleared);

// Rows of blocks with undefined contents.
NALVO_EXPORT Block** __ruv_jpeg_enc_alloc_block_arry(JEInfo* encoder, uint32_t blocksPerRow,
                                                     uint32_t rows, int unused);

// Describes an array of blocks that has no storage yet. The caller frees it with NALVODRUV_OsFree.
NALVO_EXPORT EncVirtBarray* request_virt_barray(const void* unused, uint8_t preZero,
                                                uint32_t blocksPerRow, uint32_t rows,
                                                uint32_t rowsAtOnce);

// Moves a block of NALVODRUV_OsMalloc into a larger one. The old block is gone even on failure.
NALVO_EXPORT void* ruv_jpeg_enc_realloc(void* block, size_t size, size_t increment);

// `count` value-initialised objects in a tracked block.
template <typename T>
T* allocateTracked(JEInfo& encoder, size_t count = 1) {
  static_assert(std::is_trivially_destructible_v<T>);
  // NOLINTNEXTLINE(bugprone-sizeof-expression): T may well be a pointer
  auto* objects = static_cast<T*>(__ruv_enc_fake_malloc(&encoder, count * sizeof(T)));
  if (objects != nullptr) std::uninitialized_value_construct_n(objects, count);
  return objects;
}

struct EncoderDeleter {
  void operator()(JEInfo* encoder) const;
};
using OwnedEncoder = std::unique_ptr<JEInfo, EncoderDeleter>;

}  // namespace nalvo::encode
