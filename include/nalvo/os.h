/* The memory, file and thread services that the codecs use. Blocks that the library returns for
 * the caller to free come from NALVODRUV_OsMalloc, which is the C heap. */
#pragma once

#include <pthread.h>
#include <stdio.h>
#include <time.h>

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

/** As malloc. */
NALVO_API void* NALVODRUV_OsMalloc(size_t size);
/** As realloc. */
NALVO_API void* NALVODRUV_OsRealloc(void* block, size_t size);
/** As free. */
NALVO_API void NALVODRUV_OsFree(void* block);
/** As memset. */
NALVO_API void* NALVODRUV_OsMemset(void* destination, int value, size_t count);
/** As memcpy. */
NALVO_API void* NALVODRUV_OsMemcpy(void* destination, const void* source, size_t count);

/** A 16-byte-aligned block, or null. `owner` is not read. Free it with DRUV_FakeFree. */
NALVO_API void* DRUV_FakeMalloc(void* owner, uint32_t size);
/** Frees a block of DRUV_FakeMalloc; null is allowed. */
NALVO_API void DRUV_FakeFree(void* block);

/** What NALVODRUV_OpenFile returns in place of null. */
#define NALVO_INVALID_FILE ((FILE*)(intptr_t)-1)

/** Opens a file for reading. NALVO_INVALID_FILE for a directory or a failed open. */
NALVO_API FILE* NALVODRUV_OpenFile(const char* path);
/** As fopen, but a reading mode refuses a directory. */
NALVO_API FILE* NALVODRUV_OsFopen(const char* path, const char* mode);
/** As fclose; -1 for null. */
NALVO_API int NALVODRUV_CloseFile(FILE* file);
/** The same as NALVODRUV_CloseFile. */
NALVO_API int NALVODRUV_OsFclose(FILE* file);
/** Reads up to `count` bytes and returns how many it got. */
NALVO_API size_t NALVODRUV_ReadFile(FILE* file, void* buffer, size_t count);
/** As fread. */
NALVO_API size_t NALVODRUV_OsFread(void* buffer, size_t size, size_t count, FILE* file);
/** As fwrite, but (size_t)-1 without writing when any argument is zero or null. */
NALVO_API size_t NALVODRUV_OsFwrite(const void* buffer, size_t size, size_t count, FILE* file);
/** Seeks, then returns the file's position whether or not the seek worked. */
NALVO_API int64_t NALVODRUV_SeekFile(FILE* file, int64_t offset, int whence);
/** As fseek. */
NALVO_API int NALVODRUV_OsFseek(FILE* file, int64_t offset, int whence);
/** As ftell. */
NALVO_API int64_t NALVODRUV_OsFtell(FILE* file);

/** Starts a joinable thread. Returns 1 with `*thread` set, or 0. */
NALVO_API int NALVODRUV_OsThreadCreate(void* (*routine)(void*), void* argument, pthread_t* thread);
/** Joins a thread, however long that takes; `timeLimit` is not read. Returns 0 on success. */
NALVO_API int NALVODRUV_OsThreadWait(pthread_t thread, int timeLimit);
/** As pthread_mutex_init. */
NALVO_API int NALVODRUV_OsThreadMutex_Init(pthread_mutex_t* mutex,
                                           const pthread_mutexattr_t* attributes);
/** As pthread_mutex_lock. */
NALVO_API int NALVODRUV_OsThreadMutex_Lock(pthread_mutex_t* mutex);
/** As pthread_mutex_unlock. */
NALVO_API int NALVODRUV_OsThreadMutex_Unlock(pthread_mutex_t* mutex);
/** Does nothing: the owner of a mutex simply frees the memory that holds it. */
NALVO_API void NALVODRUV_OsThreadMutex_Close(pthread_mutex_t* mutex);

/** Sleeps; 0 on success. */
NALVO_API int NALVODRUV_OsSleep(uint32_t microseconds);
/** As clock. */
NALVO_API clock_t NALVODRUV_OsClock(void);
/** Asks the system whether a decode should abort (negative), pause (microseconds) or go on (0).
 * This system always answers 0. */
NALVO_API void NALVODRUV_CheckExStatus(int32_t* status);

NALVO_END_DECLS
