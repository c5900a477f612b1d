// The row index: snapshots from which the image data of a PNG can be read on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/export.h"
#include "core/memory.h"
#include "formats/png/image_data.h"
#include "formats/png/layout.h"
#include "formats/png/row_reader.h"

// The state just before one row.
struct npng_row_index_entry {
  nalvo::formats::png::Inflater inflate_state;
  uint32_t idat_offset = 0;
  uint32_t idat_bytes_left = 0;  // of that chunk, which inflate has not consumed
  nalvo::Buffer<uint8_t> prev_row_copy;
};

struct npng_row_index {
  struct PassEntries {
    uint32_t row_step = 0;  // image rows from one entry to the next
    uint32_t entry_count = 0;
    std::unique_ptr<npng_row_index_entry[]> entries;
  };
  std::array<PassEntries, nalvo::formats::png::kMostPasses> passes;

  nalvo::formats::png::ImageData data;
  nalvo::formats::png::RowReader rows;
};

// Reads all the image data of a reader that has just been opened, and indexes it. From then on its
// rows come from npng_read_row. Raises the reader's errors.
NALVO_EXPORT void npng_build_index(NpngReader* reader);

// Moves to the entry of `pass` at or before `*row`, and sets `*row` to that entry's. Raises an
// error when there is none.
NALVO_EXPORT void npng_configure_decoder(NpngReader* reader, uint32_t* row, int pass);
