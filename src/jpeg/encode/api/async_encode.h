// An encode that waits for a worker of the caller's pool.
#pragma once

#include <cstdint>

#include "core/export.h"

namespace nalvo::encode {

// The record and its path are blocks of NALVODRUV_OsMalloc.
struct EncAsyncJob {
  const uint8_t* pixels;
  uint8_t** block;
  char* path;  // null for a job that encodes into the block
  int64_t* capacity;
  int32_t colorType;
  int32_t width;
  int32_t height;
  int32_t quality;
};

// The pool's task: runs an EncAsyncJob, if its values make sense, and frees it.
NALVO_EXPORT void encodeAsync(void* job);

}  // namespace nalvo::encode
