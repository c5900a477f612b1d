// Inflating, unfiltering and scattering one row at a time.
#include "formats/png/row_reader.h"

#include "formats/common/packed_samples.h"
#include "formats/png/filters.h"
#include "formats/png/reader.h"

using namespace nalvo;
using namespace nalvo::formats;
using namespace nalvo::formats::png;

namespace {

// Reads one image row per call: the next stored row is inflated, its filter is undone with the
// help of the row before, and the wanted columns are expanded into the caller's row. Then the
// position moves on to the next row or pass. The state is in the row index, and without one the
// functions that take a reader pointer do nothing. startRows() comes first, as it allocates both
// row buffers and prepares the expander.
constexpr size_t kFilterByte = 1;

// Leaves the next stored row, restored as far as pixel `end`, as the previous row.
void restoreRow(NpngReader& reader, const Pass& pass, uint32_t end) {
  RowReader& rows = reader.row_index->rows;
  const Layout& layout = reader.layout;
  // No further row of this pass lies in the image: with a height of 10 and a step of 8, row 0
  // gives false and row 8 true.
  const bool endsPass = rows.row + pass.rows.step >= layout.size.height;
  inflateImageData(reader, rows.current.span().first(rows.storedSize), endsPass);
  // Filters look only to the left and up, so bytes past `end` can stay filtered. `endColumn` must
  // therefore not grow between rows, unless the reader goes back to an entry of the index.
  if (!unfilterRow(rows.current[0], &rows.current[kFilterByte], &rows.previous[kFilterByte],
                   packedRowBytes(end, layout.pixelBits()), ceilDiv(layout.pixelBits(), 8))) {
    png_error(reader.png, "bad adaptive filter value");
  }
  std::swap(rows.current, rows.previous);
}

}  // namespace

void png::startRows(NpngReader& reader) {
  RowReader& rows = reader.row_index->rows;
  const Layout& layout = reader.layout;
  // Sized for the full width, so the buffers hold a row of whichever pass.
  const size_t size =
      kFilterByte + packedRowBytes(layout.size.width, layout.pixelBits()) + kFilterSlack;
  if (!rows.current.allocateZeroed(size) || !rows.previous.allocateZeroed(size)) {
    png_error(reader.png, kOutOfMemory);
  }
  rows.expander.prepare(reader.png, reader.info, layout);
  // Whole rows are restored while the index is built, so its copies of previous rows serve regions
  // of any width.
  rows.endColumn = layout.size.width;
  png_set_interlaced_pass(&reader, 0);
  startImageData(reader);
}

void npng_read_row(NpngReader* reader, uint8_t* row) {
  if (!reader || !reader->row_index) return;
  RowReader& rows = reader->row_index->rows;
  if (rows.row >= reader->layout.size.height) png_error(reader->png, "Read past the last row");

  // A pass without columns stores nothing, not even filter bytes.
  const Pass pass = passOf(reader->layout, rows.pass);
  if (rows.passWidth > 0 && pass.rows.contains(rows.row)) {
    // Turns image columns into pixels of the pass. If it stores columns 4, 12, 20 and 28, the
    // columns from 10 up to 30 are its pixels 1 to 3, and pixel 1 goes to byte (4 + 1 * 8) * 4 =
    // 48 of `row`.
    const uint32_t first = pass.columns.countBelow(rows.firstColumn);
    const uint32_t end = pass.columns.countBelow(rows.endColumn);
    // Needed without a `row` too: the stream has to advance, and the next row's filter may refer
    // to this one.
    restoreRow(*reader, pass, end);
    if (row && first < end) {
      const size_t step = size_t{pass.columns.step} * kPixelSize;
      rows.expander.expand(&rows.previous[kFilterByte], first, end,
                           row + pass.columns.first * kPixelSize + first * step, step, reader->bgr);
    }
  }
  // Rows that the pass does not store are counted as well.
  npng_read_finish_row(reader);
}

void npng_read_finish_row(NpngReader* reader) {
  if (!reader || !reader->row_index) return;
  RowReader& rows = reader->row_index->rows;
  if (++rows.row < reader->layout.size.height) return;
  // `row` stays at the height here, so reading on raises an error.
  if (rows.pass + 1 == reader->layout.passCount()) return npng_read_finish_IDAT(reader);
  rows.row = 0;
  // The filters of each pass start afresh, with zeros above its first row.
  rows.forgetPreviousRow();
  png_set_interlaced_pass(reader, rows.pass + 1);
}

void png_set_interlaced_pass(NpngReader* reader, int pass) {
  if (!reader || !reader->row_index) return;
  RowReader& rows = reader->row_index->rows;
  const Layout& layout = reader->layout;
  // A negative pass becomes a huge number in the cast and fails here too.
  if (static_cast<uint32_t>(pass) >= layout.passCount()) png_error(reader->png, "No such pass");
  rows.pass = pass;
  // Can be 0: an image 3 wide has no pixels in a pass that starts at column 4.
  rows.passWidth = passOf(layout, pass).columns.countBelow(layout.size.width);
  rows.storedSize = kFilterByte + packedRowBytes(rows.passWidth, layout.pixelBits());
}
