/* Profiling records for the JPEG decoder: named counters that the caller measures and stores, and
 * functions that merge, sort, query and log them. Nothing here takes a lock. */
#pragma once

#include <stdint.h>

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

enum { NALVO_STAT_FILE_NAME_SIZE = 512, NALVO_STAT_NAME_SIZE = 128, NALVO_STAT_MAX_ENTRIES = 1024 };

typedef struct JpegStatEntry {
  uint32_t time; /**< reported divided by 1000 */
  uint32_t calls;
  char name[NALVO_STAT_NAME_SIZE];
} JpegStatEntry;

typedef struct JpegStatInfo {
  char fileName[NALVO_STAT_FILE_NAME_SIZE];
  int32_t width;
  int32_t height;
  int32_t sampleSize;
  int32_t decodedWidth;
  int32_t decodedHeight;
  int32_t entryCount;
  JpegStatEntry entries[NALVO_STAT_MAX_ENTRIES];
} JpegStatInfo;

/** The process-wide record on which the stat_ functions work. */
NALVO_API extern JpegStatInfo jsInfo;

/** Zero a record. */
NALVO_API void jpeg_set_stat_info(JpegStatInfo* record);
NALVO_API void stat_set_info(void);

/** Store the arguments of a decode; a file name that is too long is cut. */
NALVO_API void jpeg_set_argument(JpegStatInfo* record, const char* fileName, int32_t width,
                                 int32_t height, int32_t sampleSize, int32_t decodedWidth,
                                 int32_t decodedHeight);
NALVO_API void stat_set_argument(const char* fileName, int32_t width, int32_t height,
                                 int32_t sampleSize, int32_t decodedWidth, int32_t decodedHeight);

/** The index of the entry of that name, which is added when it is new; -1 when the record is full.
 * A name that is too long is cut. */
NALVO_API int32_t jpeg_get_index(JpegStatInfo* record, const char* name);

/** Add the source's counters to the destination's. 0: the destination was empty and is now a copy;
 * 1: added; -1: the two do not list the same names in the same order, and nothing changed. */
NALVO_API int32_t accumulate_stat_info(JpegStatInfo* destination, const JpegStatInfo* source);
NALVO_API int32_t stat_accumulate(JpegStatInfo* destination);

/** Sorts the entries with sort_func: largest time first, the times taken as signed. */
NALVO_API void jpeg_stat_sort(JpegStatInfo* record);
NALVO_API int sort_func(const void* firstEntry, const void* secondEntry);

/** An entry's time / 1000, and its calls; -1 when it is absent. */
NALVO_API int32_t get_method_time(const JpegStatInfo* record, const char* name);
NALVO_API int32_t get_method_call_times(const JpegStatInfo* record, const char* name);

/** Among the entries whose names start (prefix) or end (postfix) with a text: the time / 1000 of
 * number `index` from 0, or -1; its name, which belongs to the record, or null; their number. */
NALVO_API int32_t get_method_time_prefix(const JpegStatInfo* record, const char* prefix,
                                         int32_t index);
NALVO_API const char* get_method_name_prefix(const JpegStatInfo* record, const char* prefix,
                                             int32_t index);
NALVO_API int32_t get_method_num_of_prefix(const JpegStatInfo* record, const char* prefix);
NALVO_API int32_t get_method_time_postfix(const JpegStatInfo* record, const char* postfix,
                                          int32_t index);
NALVO_API const char* get_method_name_postfix(const JpegStatInfo* record, const char* postfix,
                                              int32_t index);
NALVO_API int32_t get_method_num_of_postfix(const JpegStatInfo* record, const char* postfix);

/** Reverses a text in place and returns it. */
NALVO_API char* reverse_string(char* text);

/** Logs the decode arguments of jsInfo. */
NALVO_API void stat_print_argument(void);

/** Log a record as the call tree of the decoder. */
NALVO_API void jpeg_print_druv_info(const JpegStatInfo* record);
NALVO_API void stat_acc_print_druv_info(const JpegStatInfo* record);
NALVO_API void stat_print_druv_info(void);

/** Reports that print nothing; they exist for the tools that call them. */
NALVO_API void stat_acc_print_simple_druv_info(void);
NALVO_API void jpeg_print_stat_simple_druv_info(void);
NALVO_API void stat_print_simple_druv_info(void);
NALVO_API void stat_acc_print_simple_info(void);
NALVO_API void jpeg_print_stat_simple_info(void);
NALVO_API void stat_acc_print_all_info(void);
NALVO_API void jpeg_print_stat_all_info(void);
NALVO_API void stat_print_simple_info(void);
NALVO_API void stat_print_all_info(void);

NALVO_END_DECLS
