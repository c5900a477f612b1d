// Getters and setters of the PNG reader, and its row cache.
#include "formats/png/accessors.h"

#include <cstring>
#include <tuple>

// Lets callers read and change a PNG reader's fields without seeing the record, and keeps one
// cached row in a block that the reader owns. Each getter answers a null argument with a fixed
// fallback. The position and length set here steer reads from memory in open.cpp, while the cache
// functions at the end share the single block in `pre_buffer_iter`.
uint32_t npng_get_io_buff_pos(const NpngReader* reader) {
  return reader ? reader->source.io_buff_pos : 0;
}

int64_t npng_get_buffer_len(const NpngReader* reader) {
  return reader ? reader->source.buffer_len : -1;
}

void* npng_get_pre_buffer_iter(const NpngReader* reader) {
  return reader ? reader->pre_buffer_iter.get() : nullptr;
}

// A null `info` needs no test here, since png_get_valid returns 0 for it. The comparison turns the
// flag bit into 0 or 1.
int npng_is_iccp(const NpngReader* reader, const png_info* info) {
  return reader && png_get_valid(reader->png, info, PNG_INFO_iCCP) != 0;
}

uint32_t npng_get_diff_cur_y(const NpngReader* reader, const png_info* info) {
  return reader && info ? reader->sampler.diff_cur_y : UINT32_MAX;
}

uint32_t npng_get_y_sample(const NpngReader* reader, const png_info* info) {
  return reader && info ? reader->sampler.y_sample : UINT32_MAX;
}

uint32_t npng_get_org_img_curr_y(const NpngReader* reader, const png_info* info) {
  return reader && info ? reader->sampler.org_img_curr_y : UINT32_MAX;
}

uint32_t npng_get_trans_color_red(const NpngReader* reader, const png_info* info) {
  return reader && info ? reader->layout.key.red : UINT16_MAX;
}

uint32_t npng_get_trans_color_green(const NpngReader* reader, const png_info* info) {
  return reader && info ? reader->layout.key.green : UINT16_MAX;
}

uint32_t npng_get_trans_color_blue(const NpngReader* reader, const png_info* info) {
  return reader && info ? reader->layout.key.blue : UINT16_MAX;
}

uint32_t npng_get_trans_color_gray(const NpngReader* reader, const png_info* info) {
  return reader && info ? reader->layout.key.gray : UINT16_MAX;
}

uint32_t npng_get_trans_color_index(const NpngReader* reader, const png_info* info) {
  return reader && info ? reader->layout.key.index : UINT16_MAX;
}

uint32_t npng_get_num_trans(const NpngReader* reader, const png_info* info) {
  return reader && info ? reader->layout.transparencyCount : UINT16_MAX;
}

uint32_t npng_get_row_number(const NpngReader* reader, const png_info* info) {
  if (!reader || !info) return UINT16_MAX;
  // With a row index the row comes from the index's own count. libpng's counter serves only
  // readers without one.
  return reader->row_index ? reader->row_index->rows.row : png_get_current_row_number(reader->png);
}

// No range check is made here. npng_read_fn compares the request with the bytes left when it next
// reads.
void npng_set_io_buff_pos(NpngReader* reader, uint32_t value) {
  if (reader) reader->source.io_buff_pos = value;
}

void npng_set_diff_cur_y(NpngReader* reader, uint32_t value) {
  if (reader) reader->sampler.diff_cur_y = value;
}

void npng_set_y_sample(NpngReader* reader, uint32_t value) {
  if (reader) reader->sampler.y_sample = value;
}

void npng_set_org_img_curr_y(NpngReader* reader, uint32_t value) {
  if (reader) reader->sampler.org_img_curr_y = value;
}

void npng_set_buffer_len(NpngReader* reader, int64_t length) {
  if (reader) reader->source.buffer_len = length;
}

void npng_set_pre_buffer_iter(NpngReader* reader, void* block) {
  if (!reader) return;
  // Without the release, `reset` would free the old block, which belongs to the caller again. It
  // also makes setting the same block twice harmless.
  std::ignore = reader->pre_buffer_iter.release();
  reader->pre_buffer_iter.reset(block);
}

// Not from the reader's own allocator, since the block goes back to the C heap.
void preBufferIterAlloc(NpngReader* reader, int32_t size) {
  // If malloc fails the cache stays absent, and the copying functions then return 0. The size is
  // not recorded, so callers must keep their counts within it.
  if (reader && !reader->pre_buffer_iter && size > 0) reader->pre_buffer_iter.reset(malloc(size));
}

int preBufferIterWrite(NpngReader* reader, const void* source, int32_t count) {
  void* cache = npng_get_pre_buffer_iter(reader);
  // A count of 0 or less copies nothing, as a negative one would become a huge size_t. The result
  // still tells whether a cache exists.
  if (cache && count > 0) std::memcpy(cache, source, count);
  return cache != nullptr;
}

// Reading leaves the cache as it was, so the same row can be fetched repeatedly.
int preBufferIterRead(const NpngReader* reader, void* destination, int32_t count) {
  const void* cache = npng_get_pre_buffer_iter(reader);
  if (cache && count > 0) std::memcpy(destination, cache, count);
  return cache != nullptr;
}
