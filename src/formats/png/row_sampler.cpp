// The rows that sampling and resizing take.
#include "formats/png/row_sampler.h"

#include <algorithm>

void skip_src_rows(NpngReader* reader, uint8_t* row, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    reader->row_index ? npng_read_row(reader, row) : png_read_row(reader->png, row, nullptr);
  }
}

// The two counters may wrap; only their difference matters.
uint32_t skip_src_rows_count(NpngReader* reader, const png_info* /*info*/, uint32_t height,
                             uint32_t outHeight) {
  if (!reader || height == 0 || outHeight == 0) return 0;
  nalvo::formats::png::RowSampler& sampler = reader->sampler;
  const uint32_t excess = sampler.y_sample - sampler.org_img_curr_y;
  const uint32_t skip = excess / outHeight;
  if (skip >= height) {  // The excess is negative: there are more output rows than rows.
    sampler.org_img_curr_y += height * outHeight;
    sampler.diff_cur_y = sampler.y_sample - sampler.org_img_curr_y + outHeight;
    return 0;
  }
  sampler.diff_cur_y = excess % outHeight;
  sampler.y_sample += height;
  sampler.org_img_curr_y += (skip + 1) * outHeight;
  return skip;
}

void nalvo::formats::png::chooseRows(NpngReader& reader, uint32_t sample,
                                     std::span<uint32_t> sourceRows) {
  const uint32_t height = reader.layout.size.height;
  const auto outHeight = static_cast<uint32_t>(sourceRows.size());
  if (sample == kResize && outHeight > height) {
    for (uint32_t y = 0; y < outHeight; ++y) sourceRows[y] = nearestSource(y, height, outHeight);
    return;
  }

  reader.sampler = {.diff_cur_y = height / 2, .y_sample = height, .org_img_curr_y = outHeight};
  uint32_t next = 0;
  for (uint32_t y = 0; y < outHeight; ++y) {
    // The last row is taken without the skip, so that a size rounded up still finds one.
    if (y + 1 < outHeight) {
      next += sample == kResize ? skip_src_rows_count(&reader, reader.info, height, outHeight)
                                : std::min(height, sample) - 1;
    }
    sourceRows[y] = std::min(next, height - 1);
    next = sourceRows[y] + 1;
  }
}
