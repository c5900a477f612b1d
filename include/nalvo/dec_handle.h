/* Numbered decoder handles: a source and its decode job behind a number from 1 to 255. The table
 * is process-wide and has no lock, so use it from one thread at a time. */
#pragma once

#include "nalvo/dec_info.h"

NALVO_BEGIN_DECLS

/** A handle's job, and the option bits that the job gets whenever it is made ready. */
typedef struct ruv_dec_info {
  uint32_t options;
  DecInfo* job;
} ruv_dec_info;

/** The record behind a handle. */
typedef struct ruv_dec_handle {
  uint32_t kind; /**< NALVO_IO_PATH or NALVO_IO_MEMORY; a caller may store NALVO_IO_STREAM */
  FILE* file;    /**< of a path; owned */
  void* source;  /**< the path, buffer or stream context; borrowed */
  uint32_t size;
  uint32_t colorType;
  uint32_t width, height;
  uint32_t imageType; /**< 0 until a probe has succeeded */
  ruv_dec_info* info;
  IOReadFn read;
  IOSkipFn skip;
  IORewindFn rewind;
} ruv_dec_handle;

/** Opens a path (size 0 measures it) or a buffer, which must outlive the handle. Returns the
 * lowest free number, or 0. */
NALVO_API int32_t NALVODRUV_OpenDecHandle(const void* source, int32_t size, uint32_t kind);

/** Makes the handle's job ready for a decode to `colorType`, probing the source the first time.
 * The job belongs to the handle. Null for a number that is not open. */
NALVO_API DecInfo* NALVODRUV_SetDecInfoFromHandle(int32_t handle, uint32_t colorType);

/** The handle's job as it stands, probed if it has not been. Null for a number that is not open. */
NALVO_API DecInfo* NALVODRUV_GetDecInfoFromHandle(int32_t handle);

/** Frees everything behind a handle. Returns 1, or 0 for a number that is not open. */
NALVO_API int NALVODRUV_CloseDecHandle(int32_t handle);

/** The same as NALVODRUV_OpenDecHandle. */
NALVO_API int32_t ruv_dec_handle_open(const void* source, int32_t size, uint32_t kind);
/** Closes a handle without probing a source that was never probed. */
NALVO_API int ruv_dec_handle_close(int32_t handle);
/** Takes the lowest free number for an empty record. Returns it, or 0. */
NALVO_API int32_t ruv_dec_handle_create(void);
/** Frees a handle's record and number, but closes nothing that it holds. Returns 1 or 0. */
NALVO_API int ruv_dec_handle_destory(int32_t handle);
/** The record behind a number, or null. */
NALVO_API ruv_dec_handle* ruv_dec_handle_get_struct(int32_t handle);

enum { RUV_HANDLE_CREATE = 0, RUV_HANDLE_GET = 1, RUV_HANDLE_DESTROY = 2 };

/** The three functions above behind one name: creating sets `*created`, getting sets `*record`
 * (to null for a free number). Returns 1 or 0. */
NALVO_API int __ruv_dec_handle_contorl(int32_t handle, int32_t* created, ruv_dec_handle** record,
                                       int32_t operation);

/** An empty job with an empty source, or null. */
NALVO_API ruv_dec_info* ruv_create_dec_info(void);
/** Frees it with its job and kept decoder; null is allowed. A file stays open: it is the record's.
 */
NALVO_API void ruv_destroy_dec_info(ruv_dec_info* info);

/** NALVODRUV_SetDecInfoFromHandle on a record. Streams are not probed. */
NALVO_API DecInfo* ruv_set_decinfo_from_handle(ruv_dec_handle* record, uint32_t colorType);
/** NALVODRUV_GetDecInfoFromHandle on a record. */
NALVO_API DecInfo* ruv_get_decinfo_from_handle(ruv_dec_handle* record);
/** Makes the record's job ready with these options, without probing. Returns the record. */
NALVO_API ruv_dec_handle* __ruv_codec_ctrl_set_dec_info(ruv_dec_handle* record, uint32_t colorType,
                                                        uint32_t options);

NALVO_END_DECLS
