// The fields of a PNG reader, for callers that do not see the record. Given a null reader or info,
// a setter does nothing and a getter returns the value that its group names.
#pragma once

#include "formats/png/reader.h"

// 0, except -1 for the length.
NALVO_EXPORT uint32_t npng_get_io_buff_pos(const NpngReader* reader);
NALVO_EXPORT int64_t npng_get_buffer_len(const NpngReader* reader);
NALVO_EXPORT void* npng_get_pre_buffer_iter(const NpngReader* reader);
NALVO_EXPORT int npng_is_iccp(const NpngReader* reader, const png_info* info);

using NpngGetterFn = uint32_t(const NpngReader* reader, const png_info* info);

// UINT32_MAX.
NALVO_EXPORT NpngGetterFn npng_get_diff_cur_y, npng_get_y_sample, npng_get_org_img_curr_y;

// UINT16_MAX.
NALVO_EXPORT NpngGetterFn npng_get_trans_color_red, npng_get_trans_color_green,
    npng_get_trans_color_blue, npng_get_trans_color_gray, npng_get_trans_color_index,
    npng_get_num_trans, npng_get_row_number;

using NpngSetterFn = void(NpngReader* reader, uint32_t value);
NALVO_EXPORT NpngSetterFn npng_set_io_buff_pos, npng_set_diff_cur_y, npng_set_y_sample,
    npng_set_org_img_curr_y;
NALVO_EXPORT void npng_set_buffer_len(NpngReader* reader, int64_t length);

// The reader frees the block, which is of the C heap. A block that it held is the caller's again.
NALVO_EXPORT void npng_set_pre_buffer_iter(NpngReader* reader, void* block);

// The row cache in that block. An existing cache is kept whatever its size. Copying returns 1, or 0
// when there is no cache.
NALVO_EXPORT void preBufferIterAlloc(NpngReader* reader, int32_t size);
NALVO_EXPORT int preBufferIterWrite(NpngReader* reader, const void* source, int32_t count);
NALVO_EXPORT int preBufferIterRead(const NpngReader* reader, void* destination, int32_t count);
