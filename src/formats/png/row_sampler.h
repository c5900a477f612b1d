// Chooses the source rows of a PNG that is decoded at another size.
#pragma once

#include <span>

#include "formats/png/reader.h"

// Reads `count` rows into `row` and forgets them. `row` may be null. Raises libpng's errors.
NALVO_EXPORT void skip_src_rows(NpngReader* reader, uint8_t* row, int32_t count);

// How many rows to skip before the next of `outHeight`, so that output row k shows source row
// (k + 1) * height / outHeight - 1. The state is the reader's: y_sample starts at `height` and
// org_img_curr_y at `outHeight`.
NALVO_EXPORT uint32_t skip_src_rows_count(NpngReader* reader, const png_info* info, uint32_t height,
                                          uint32_t outHeight);

namespace nalvo::formats::png {

// The `sample` that asks for resizing.
constexpr uint32_t kResize = 0;

// Gives each output row its source row. They never go back, and they stay inside the image.
void chooseRows(NpngReader& reader, uint32_t sample, std::span<uint32_t> sourceRows);

}  // namespace nalvo::formats::png
