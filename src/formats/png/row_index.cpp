// Taking the snapshots of a PNG and going back to one.
#include "formats/png/row_index.h"

#include <algorithm>

#include "formats/png/reader.h"

using namespace nalvo;
using namespace nalvo::formats::png;

namespace {

// Stored rows between two entries. An entry costs a row and zlib's 32 KB window.
constexpr uint32_t kRowsPerEntry = 254;

// Records the state before the next row: the place in the image data, the previous row, which that
// row's filter may refer to, and the inflater. The caller raises the error when this returns
// false.
bool save(npng_row_index& index, npng_row_index_entry& entry) {
  entry.idat_offset = index.data.idat_offset;
  entry.idat_bytes_left = index.data.unconsumed();
  if (!entry.prev_row_copy.allocate(index.rows.storedSize)) return false;
  std::copy_n(index.rows.previous.data(), index.rows.storedSize, entry.prev_row_copy.data());
  return entry.inflate_state.copyFrom(index.data.inflater);
}

void indexPass(NpngReader& reader, uint32_t passNumber) {
  npng_row_index& index = *reader.row_index;
  npng_row_index::PassEntries& pass = index.passes[passNumber];
  const uint32_t height = reader.layout.size.height;
  // Entries are 254 stored rows apart, counted in image rows: a pass that stores every 8th row
  // gets one every 2032.
  pass.row_step = kRowsPerEntry * passOf(reader.layout, passNumber).rows.step;
  // As many entries as the loop below saves: a height of 600 with a step of 254 gives 3, at rows
  // 0, 254 and 508.
  pass.entries.reset(new (std::nothrow) npng_row_index_entry[ceilDiv(height, pass.row_step)]);
  if (!pass.entries) png_error(reader.png, kOutOfMemory);

  for (uint32_t row = 0; row < height; ++row) {
    if (row % pass.row_step == 0) {
      if (!save(index, pass.entries[pass.entry_count])) png_error(reader.png, kOutOfMemory);
      ++pass.entry_count;
    }
    // Restores the row without delivering it. After the last row of a pass this also moves on to
    // the next pass, where the next call of indexPass() begins.
    npng_read_row(&reader, nullptr);
  }
}

}  // namespace

void npng_build_index(NpngReader* reader) {
  if (!reader || reader->row_index) return;
  reader->row_index = tryMake<npng_row_index>();
  if (!reader->row_index) png_error(reader->png, kOutOfMemory);
  // Reaches its state through `row_index`, which must be set by now.
  startRows(*reader);
  for (uint32_t pass = 0; pass < reader->layout.passCount(); ++pass) indexPass(*reader, pass);
}

void npng_configure_decoder(NpngReader* reader, uint32_t* row, int pass) {
  if (!reader->row_index) png_error(reader->png, "No row index");
  npng_row_index& index = *reader->row_index;
  // Also rejects a pass that does not exist, so it comes before `passes` is indexed.
  png_set_interlaced_pass(reader, pass);
  const auto& [step, count, entries] = index.passes[pass];
  if (*row >= reader->layout.size.height || *row >= step * count) {
    png_error(reader->png, "No such row");
  }

  npng_row_index_entry& entry = entries[*row / step];
  // Rounds down to the entry's row: with a step of 254, row 600 becomes 508, and the caller reads
  // on from there.
  index.rows.row = *row = *row / step * step;
  std::ranges::copy(entry.prev_row_copy.span(), index.rows.previous.data());
  // Copied rather than moved, so the entry can be used again.
  if (!index.data.inflater.copyFrom(entry.inflate_state)) png_error(reader->png, kOutOfMemory);
  if (npng_set_read_offset(reader, entry.idat_offset, entry.idat_bytes_left) != 0) {
    png_error(reader->png, kSeekError);
  }
}
