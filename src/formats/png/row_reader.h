// The rows of an indexed PNG. libpng cannot resume in the middle of an image, so these are read
// without it. As with libpng's interlace handling, every pass runs over all the image's rows.
// The functions raise the reader's errors, and do nothing for a reader without an index.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/export.h"
#include "core/memory.h"
#include "formats/png/pixel_expander.h"
#include "nalvo/npng.h"

namespace nalvo::formats::png {

struct RowReader {
  uint32_t pass = 0;
  uint32_t row = 0;        // the next one, counted in the image
  uint32_t passWidth = 0;  // in pixels
  size_t storedSize = 0;   // of a row of the pass: its filter byte and its pixels

  // The columns that are wanted. No filter looks to the right, so a row is restored no further.
  uint32_t firstColumn = 0;
  uint32_t endColumn = 0;

  Buffer<uint8_t> current;
  Buffer<uint8_t> previous;
  PixelExpander expander;

  void forgetPreviousRow() { std::fill(previous.begin(), previous.end(), 0); }
};

// Starts at the first row. The reader has a new index.
void startRows(NpngReader& reader);

}  // namespace nalvo::formats::png

// Puts the pixels that the next row has in this pass into a full-width row, or skips it for null.
void npng_read_row(NpngReader* reader, uint8_t* row);

// Counts a row as read, which may end the pass or the image data.
NALVO_EXPORT void npng_read_finish_row(NpngReader* reader);

// Sets the pass and the width of its rows.
NALVO_EXPORT void png_set_interlaced_pass(NpngReader* reader, int pass);
