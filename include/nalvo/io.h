/* Byte sources: one handle over a path, a buffer, an open FILE or stream callbacks. */
#pragma once

#include <stdio.h>

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

/** Kinds of source. */
enum {
  NALVO_IO_PATH = 0,        /**< opened and closed by the handle */
  NALVO_IO_MEMORY = 1,      /**< borrowed and read in place */
  NALVO_IO_FILE = 2,        /**< the caller's FILE, never closed here */
  NALVO_IO_STREAM = 4,      /**< the caller's callbacks */
  NALVO_IO_OWNED_MEMORY = 5 /**< from NALVODRUV_OsMalloc; the decode job frees it */
};

/** Reads up to `count` bytes. Returns how many, 0 at the end, or a negative number on failure. */
typedef int32_t (*IOReadFn)(void* context, void* buffer, size_t count);
/** Skips `count` bytes forward and returns how many it skipped. `unused` is null. */
typedef int32_t (*IOSkipFn)(void* context, void* unused, size_t count);
/** Goes back to the start of the stream. `unused` is null and `zero` is 0. */
typedef int32_t (*IORewindFn)(void* context, void* unused, size_t zero);

/** One byte source. */
typedef struct IOHandle {
  uint32_t kind;       /**< an IOKind: one of NALVO_IO_* */
  void* source;        /**< the path, the buffer or the stream's context */
  FILE* file;          /**< for a path or a FILE */
  int64_t size;        /**< in bytes; 0 for a FILE or stream of unknown size */
  int64_t position;    /**< of the next read */
  int64_t startOffset; /**< where a caller's FILE stood when the handle was made */
  uint32_t blockSize;  /**< for decoders that read block by block */
  IOReadFn read;
  IOSkipFn skip;
  IORewindFn rewind; /**< may be null */
  char* pathCopy;    /**< owned; the name that opened `file`, which children share instead */
} IOHandle;

/** Opens a path (size 0 measures it), a buffer or a FILE (size 0 rewinds it). Returns null with
 * gNALVODRUV_Error set on failure. */
NALVO_API IOHandle* NALVODRUV_Open_IO(uint32_t kind, const void* source, uint32_t size);

/** Opens a stream of `size` bytes. Returns null when out of memory. */
NALVO_API IOHandle* NALVODRUV_Open_Stream(void* context, IOReadFn read, IOSkipFn skip,
                                          IORewindFn rewind, int32_t size);

/** Moves the position; `whence` is SEEK_SET, SEEK_CUR or SEEK_END. A memory source stops at its
 * end. Returns the new position, or -1 with the position unchanged. On a stream that cannot
 * rewind, SEEK_SET does nothing and returns 0. */
NALVO_API int64_t NALVODRUV_Seek_IO(IOHandle* io, int64_t offset, int whence);

/** Copies up to `count` bytes. Returns how many, 0 at the end, or a negative number. */
NALVO_API int64_t NALVODRUV_Read_IO(IOHandle* io, void* buffer, size_t count);

/** As NALVODRUV_Read_IO into `*buffer`, but for a memory source it copies nothing and points
 * `*buffer` into the source. */
NALVO_API int64_t NALVODRUV_Read_IO2(IOHandle* io, uint8_t** buffer, size_t count);

/** Frees the handle and closes a file that it opened; never frees a buffer. Returns 1, or 0 for
 * what is not a handle. */
NALVO_API int NALVODRUV_Close_IO(IOHandle* io);

NALVO_END_DECLS
