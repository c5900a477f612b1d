// Making an encoder for a picture or a band: its geometry, tables, buffers and output.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

inline constexpr int32_t kMaxSide = 49'999;

constexpr bool isEncodableSize(int64_t width, int64_t height) {
  return width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide;
}

// A new encoder that is ready for its first row, or null with the reason in raw->error. It writes
// through its own copy of `dest` and borrows `option`. The record need not have pixels. Free the
// encoder with __ruv_jpeg_enc_release_mem and NALVODRUV_OsFree.
NALVO_EXPORT JEInfo* __ruv_jpeg_enc_initiaize(RawInfo* raw, const EncDest* dest,
                                              const EncOption* option);

// The part of that which follows from the size, color type and quality in the encoder. Returns 1,
// or 0 with the encoder failed.
NALVO_EXPORT int __ruv_jpeg_enc_initail_setup(JEInfo* encoder);

// Fills one component's identity, and raises the frame's greatest sampling factors to its own.
NALVO_EXPORT void __ruv_jpeg_enc_set_component_info(JEInfo* encoder, uint8_t index, uint8_t id,
                                                    uint8_t h, uint8_t v, uint8_t quantTable,
                                                    uint8_t dcTable, uint8_t acTable);

// Does nothing: errors are kept in the RawInfo.
NALVO_EXPORT void ruv_SetError(int32_t error);

}  // namespace nalvo::encode
