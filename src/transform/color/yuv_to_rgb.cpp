// The YUV to RGB converters: which rounding each one has, and their rows and bands.
#include "transform/color/yuv_to_rgb.h"

#include "nalvo/transform/color.h"
#include "transform/color/yuv_to_rgb_rows.h"

using namespace nalvo::transform;

namespace {

// Callers can see the rounding, so it stays as it is even where it changes with the height.
struct Member {
  // Gives convertRows the chroma order, the pixel order and the matrix, in that order in the
  // initialisers below.
  YuvToRgb format;
  // Applied when convertImage does the image in one go on the calling thread, which includes a
  // pool request that runBands turns down.
  Rounding whole;
  // Applied to each band, whether it comes from runBands or straight from a caller of a band task.
  Rounding banded;
};

using enum ChromaOrder;
using enum PixelOrder;
using enum Rounding;

// The NV12 members have the same rounding whole and in bands, so the choice of threads does not
// change how their levels are rounded.
constexpr Member kNv12ToRgba{{UV, Rgba, kFromBt601}, SumDown, SumDown};
constexpr Member kNv12ToRgba709{{UV, Rgba, kFromBt709}, SumDown, SumDown};
constexpr Member kNv12ToBgra{{UV, Bgra, kFromBt601}, SumDown, SumDown};
constexpr Member kNv12ToRgb{{UV, Rgb, kFromBt601}, SumDown, SumDown};
// The two roundings can differ by a level. If luma comes to 10.5 and chroma to 20.5, EachTerm
// rounds them to 11 and 21 and gives 32, while SumDown floors the sum and gives 31. Here an image
// done whole takes the first way and one done in bands the second.
constexpr Member kNv21ToRgba{{VU, Rgba, kFromBt601}, EachTerm, SumDown};
constexpr Member kNv21ToRgba709{{VU, Rgba, kFromBt709}, EachTerm, EachTerm};
// Differs from kNv21ToRgba only in its whole rounding, so the same NV21 image at an even width can
// give other levels when its planes are passed separately. Merging the two members would change
// one of the outputs.
constexpr Member kSeparateNv21ToRgba{{VU, Rgba, kFromBt601}, SumDown, SumDown};
constexpr Member kNv21ToBgra{{VU, Bgra, kFromBt601}, SumDown, SumDown};
constexpr Member kNv21ToRgb{{VU, Rgb, kFromBt601}, SumDown, SumDown};
constexpr Member kI420ToRgba{{Planes, Rgba, kFromBt601}, EachTerm, EachTerm};
constexpr Member kI420ToRgba709{{Planes, Rgba, kFromBt709}, EachTerm, EachTerm};
// The planar counterpart of the kNv21ToRgba case: whole and banded results can differ. Being
// planar, it keeps this difference at odd widths too.
constexpr Member kI420ToBgra{{Planes, Bgra, kFromBt601}, EachTerm, SumDown};

// Converts a band two rows at a time, because each chroma row serves two luma rows. Rows are taken
// to lie one after another without gaps, so only the first row of each plane and of the output is
// read from the band. Its second output row and fourth input cell are not looked at here.
void convertRows(const YuvToRgb& format, Rounding rounding, const YuvToRgbBand& band) {
  const bool isPlanar = format.chroma == Planes;
  // NV21 rounds each term only at even widths.
  if (!isPlanar && band.width % 2 != 0) rounding = SumDown;
  // The height of 1 is only a filler, as just the pitch of the first chroma plane is wanted. A
  // planar V plane shares that pitch.
  const ptrdiff_t chromaPitch = PlaneList(layoutOf(format.chroma), {band.width, 1})[1].pitch();
  const ConstRows luma{*band.input_buf[0], band.width};
  const ConstRows u{*band.input_buf[1], chromaPitch};
  // With pairs the third cell is never dereferenced, so it may be null. Passing the pairs again as
  // V does no harm, since the row converter reads only chroma[0] for them.
  const ConstRows v = isPlanar ? ConstRows{*band.input_buf[2], chromaPitch} : u;
  const Rows out{band.out[0], ptrdiff_t{band.width} * bytesPerPixel(format.pixels)};
  // Chroma rows are counted from the start of the band, which is why a band must begin at an even
  // image row. Starting at an odd one would pair each luma row with the wrong neighbour.
  for (ptrdiff_t row = 0; row < band.rows; row += 2) {
    // An odd count leaves the last row alone. With 5 rows the steps are 0, 2 and 4, and the last
    // one uses chroma row 2 with a null second luma row, which also keeps out[5] from being
    // written.
    const uint8_t* secondLuma = row + 1 < band.rows ? luma[row + 1] : nullptr;
    convertYuvRows(format, rounding,
                   {{luma[row], secondLuma}, {u[row / 2], v[row / 2]}, {out[row], out[row + 1]}},
                   band.width);
  }
}

// A null band is ignored, but the pointers inside a band are not checked. The banded rounding
// applies even if the band covers the whole image.
void convertBand(const Member& member, const YuvToRgbBand* band) {
  if (band != nullptr) convertRows(member.format, member.banded, *band);
}

// A band task receives just one pointer, so the record carries its member along with the band. The
// member is held by address and must outlive the run; the ones used here are constants of this
// file.
struct MemberBand : RecordWithCells<YuvToRgbBand, const uint8_t> {
  const Member* member = nullptr;

  // The record is passed on as its YuvToRgbBand base, so pool bands and the exported band tasks go
  // through the same code.
  static void convert(MemberBand* band) { convertBand(*band->member, band); }
};

// Describes the image as bands for the pool, or as one band of full height for the calling thread.
// Both ways end in convertRows and differ only in the rounding they hand it.
void convertImage(const Member& member, Extent size, SourcePlanes source, uint8_t* destination,
                  Threads threads) {
  const Layout layout = layoutOf(member.format.chroma);
  // Leaves the destination untouched if there is nothing to convert or a needed pointer is
  // missing. This comes before any plane address is worked out.
  if (size.isEmpty() || destination == nullptr || !source.isComplete(layout)) return;
  const PlaneList planes(layout, size);
  const Rows out{destination, ptrdiff_t{size.width} * bytesPerPixel(member.format.pixels)};
  // Fills one record for a band, and serves the whole image as well, as the band {0, height}.
  const auto describe = [&](MemberBand& record, Band band) {
    // Entries start as null, so a layout with two planes leaves the V entry null.
    std::array<const uint8_t*, 4> rows{};
    for (int i = 0; i < planes.count(); ++i) {
      // shareOf turns the band's image rows into rows of this plane, so that luma and chroma each
      // start at their own offset.
      rows[i] = source.data[i] + planes[i].shareOf(band).first * planes[i].pitch();
    }
    // Set after the loop because it builds on the luma entry. It completes the four cells that
    // YuvToRgbBand describes, although convertRows finds the second luma row by pitch.
    rows[3] = rows[0] + size.width;
    // The cast limits the assignment to the band part of the record; the member pointer is set
    // separately below.
    static_cast<YuvToRgbBand&>(record) = {
        size.width, band.rows, {out[band.first], out[band.first + 1]}, record.link(rows)};
    record.member = &member;
  };
  const BandPlan plan = BandPlan::nearest(size.height, kUsualBandRows);
  // The pool is tried only on request. If runBands returns false, control falls through and the
  // whole image is converted here, with the whole rounding instead of the banded one.
  if (threads == Threads::Pool && runBands(kColorBands, plan, MemberBand::convert, describe)) {
    return;
  }
  MemberBand whole;
  describe(whole, {0, size.height});
  convertRows(member.format, member.whole, whole);
}

// For sources whose planes share one buffer: SourcePlanes::packed finds each plane from the layout
// and size, and the rest is the same as for separate planes.
void convertPacked(const Member& member, Extent size, const uint8_t* source, uint8_t* destination,
                   Threads threads) {
  convertImage(member, size, SourcePlanes::packed(source, layoutOf(member.format.chroma), size),
               destination, threads);
}

// Converts each row by itself, with its own entry in all three tables. The chroma index is not
// halved, so the caller must list a shared chroma row once for each luma row that uses it. With
// firstRow 4 and rows 2, entries 4 and 5 of each table go to out[0] and out[1].
void convertListedRows(const YuvToRgb& format, int width, YuvRowTables planes, ptrdiff_t firstRow,
                       uint8_t* const* out, int rows) {
  for (int i = 0; i < rows; ++i) {
    const ptrdiff_t row = firstRow + i;
    // The rounding is fixed here and takes nothing from a Member. The second luma and output
    // pointers are left null, which makes this a one-row call.
    convertYuvRows(format, EachTerm, {{planes[0][row]}, {planes[1][row], planes[2][row]}, {out[i]}},
                   width);
  }
}

}  // namespace

// The four entry points of a format differ in who does the work. This one lets the height decide
// through colorThreadsFor.
void nv12_to_rgba8888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv12ToRgba, {width, height}, src, dst, colorThreadsFor(height));
}
// Stays on the calling thread at any height, so it always uses the member's whole rounding.
void _nv12_to_rgba8888_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv12ToRgba, {width, height}, src, dst, Threads::Caller);
}
// Asks for the pool at any height, but can still end up on the calling thread if runBands
// declines.
void _nv12_to_rgba8888_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv12ToRgba, {width, height}, src, dst, Threads::Pool);
}
// Converts one band described by the caller on the current thread, with none of the checks
// convertImage makes on an image.
void _nv12_to_rgba8888_tp(YuvToRgbBand* band) { convertBand(kNv12ToRgba, band); }

void nv12_to_rgba8888_709(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv12ToRgba709, {width, height}, src, dst, colorThreadsFor(height));
}
void _nv12_to_rgba8888_709_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv12ToRgba709, {width, height}, src, dst, Threads::Caller);
}
void _nv12_to_rgba8888_709_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv12ToRgba709, {width, height}, src, dst, Threads::Pool);
}
void _nv12_to_rgba8888_709_tp(YuvToRgbBand* band) { convertBand(kNv12ToRgba709, band); }

void nv12_to_bgra8888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv12ToBgra, {width, height}, src, dst, colorThreadsFor(height));
}
void _nv12_to_bgra8888_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv12ToBgra, {width, height}, src, dst, Threads::Caller);
}
void _nv12_to_bgra8888_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv12ToBgra, {width, height}, src, dst, Threads::Pool);
}
void _nv12_to_bgra8888_tp(YuvToRgbBand* band) { convertBand(kNv12ToBgra, band); }

void nv12_to_rgb888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv12ToRgb, {width, height}, src, dst, colorThreadsFor(height));
}
void _nv12_to_rgb888_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv12ToRgb, {width, height}, src, dst, Threads::Caller);
}
void _nv12_to_rgb888_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv12ToRgb, {width, height}, src, dst, Threads::Pool);
}
void _nv12_to_rgb888_tp(YuvToRgbBand* band) { convertBand(kNv12ToRgb, band); }

// At even widths the height can affect the levels, because it selects the threads and with them
// EachTerm or SumDown. At odd widths both ways use SumDown.
void nv21_to_rgba8888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv21ToRgba, {width, height}, src, dst, colorThreadsFor(height));
}
void _nv21_to_rgba8888_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv21ToRgba, {width, height}, src, dst, Threads::Caller);
}
void _nv21_to_rgba8888_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv21ToRgba, {width, height}, src, dst, Threads::Pool);
}
// Uses SumDown at every width, so its rows need not match those of _nv21_to_rgba8888_sg.
void _nv21_to_rgba8888_tp(YuvToRgbBand* band) { convertBand(kNv21ToRgba, band); }

// Unlike the 601 form, this rounds each term both whole and in bands, so only an odd width changes
// the rounding.
void nv21_to_rgba8888_709(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv21ToRgba709, {width, height}, src, dst, colorThreadsFor(height));
}
void _nv21_to_rgba8888_709_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv21ToRgba709, {width, height}, src, dst, Threads::Caller);
}
void _nv21_to_rgba8888_709_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv21ToRgba709, {width, height}, src, dst, Threads::Pool);
}
void _nv21_to_rgba8888_709_tp(YuvToRgbBand* band) { convertBand(kNv21ToRgba709, band); }

void nv21_to_bgra8888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv21ToBgra, {width, height}, src, dst, colorThreadsFor(height));
}
void _nv21_to_bgra8888_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv21ToBgra, {width, height}, src, dst, Threads::Caller);
}
void _nv21_to_bgra8888_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv21ToBgra, {width, height}, src, dst, Threads::Pool);
}
void _nv21_to_bgra8888_tp(YuvToRgbBand* band) { convertBand(kNv21ToBgra, band); }

void nv21_to_rgb888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv21ToRgb, {width, height}, src, dst, colorThreadsFor(height));
}
void _nv21_to_rgb888_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv21ToRgb, {width, height}, src, dst, Threads::Caller);
}
void _nv21_to_rgb888_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kNv21ToRgb, {width, height}, src, dst, Threads::Pool);
}
void _nv21_to_rgb888_tp(YuvToRgbBand* band) { convertBand(kNv21ToRgb, band); }

// Planar input keeps EachTerm at odd widths as well, since the width rule in convertRows covers
// only pairs.
void yuv420_to_rgba8888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kI420ToRgba, {width, height}, src, dst, colorThreadsFor(height));
}
void _yuv420_to_rgba8888_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kI420ToRgba, {width, height}, src, dst, Threads::Caller);
}
void _yuv420_to_rgba8888_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kI420ToRgba, {width, height}, src, dst, Threads::Pool);
}
void _yuv420_to_rgba8888_tp(YuvToRgbBand* band) { convertBand(kI420ToRgba, band); }

void yuv420_to_rgba8888_709(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kI420ToRgba709, {width, height}, src, dst, colorThreadsFor(height));
}
void _yuv420_to_rgba8888_709_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kI420ToRgba709, {width, height}, src, dst, Threads::Caller);
}
void _yuv420_to_rgba8888_709_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kI420ToRgba709, {width, height}, src, dst, Threads::Pool);
}
void _yuv420_to_rgba8888_709_tp(YuvToRgbBand* band) { convertBand(kI420ToRgba709, band); }

// The height can change the levels here at any width, through the member's two roundings.
void yuv420_to_bgra8888(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kI420ToBgra, {width, height}, src, dst, colorThreadsFor(height));
}
void _yuv420_to_bgra8888_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kI420ToBgra, {width, height}, src, dst, Threads::Caller);
}
void _yuv420_to_bgra8888_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertPacked(kI420ToBgra, {width, height}, src, dst, Threads::Pool);
}
void _yuv420_to_bgra8888_tp(YuvToRgbBand* band) { convertBand(kI420ToBgra, band); }

// Only two planes are given, which is all that a layout with chroma pairs needs. They may lie in
// unrelated buffers.
void y_uv_nv12_to_rgba8888(int32_t width, int32_t height, const uint8_t* srcY, const uint8_t* srcUV,
                           uint8_t* dst) {
  convertImage(kNv12ToRgba, {width, height}, {{srcY, srcUV}}, dst, colorThreadsFor(height));
}
void _y_uv_nv12_to_rgba8888_sg(int32_t width, int32_t height, const uint8_t* srcY,
                               const uint8_t* srcUV, uint8_t* dst) {
  convertImage(kNv12ToRgba, {width, height}, {{srcY, srcUV}}, dst, Threads::Caller);
}
void _y_uv_nv12_to_rgba8888_tps(int32_t width, int32_t height, const uint8_t* srcY,
                                const uint8_t* srcUV, uint8_t* dst) {
  convertImage(kNv12ToRgba, {width, height}, {{srcY, srcUV}}, dst, Threads::Pool);
}

// Uses SumDown on every path, unlike nv21_to_rgba8888.
void y_uv_nv21_to_rgba8888(int32_t width, int32_t height, const uint8_t* srcY, const uint8_t* srcUV,
                           uint8_t* dst) {
  convertImage(kSeparateNv21ToRgba, {width, height}, {{srcY, srcUV}}, dst, colorThreadsFor(height));
}
void _y_uv_nv21_to_rgba8888_sg(int32_t width, int32_t height, const uint8_t* srcY,
                               const uint8_t* srcUV, uint8_t* dst) {
  convertImage(kSeparateNv21ToRgba, {width, height}, {{srcY, srcUV}}, dst, Threads::Caller);
}
void _y_uv_nv21_to_rgba8888_tps(int32_t width, int32_t height, const uint8_t* srcY,
                                const uint8_t* srcUV, uint8_t* dst) {
  convertImage(kSeparateNv21ToRgba, {width, height}, {{srcY, srcUV}}, dst, Threads::Pool);
}

// Only the format is taken from the member; convertListedRows sets the rounding. No size or
// pointer is checked.
void _yuv420_to_rgba8888_neon(int32_t width, YuvRowTables planes, int32_t row, uint8_t* const* out,
                              int32_t rows) {
  convertListedRows(kI420ToRgba.format, width, planes, row, out, rows);
}
void _yuv420_to_rgba8888_709_neon(int32_t width, YuvRowTables planes, int32_t row,
                                  uint8_t* const* out, int32_t rows) {
  convertListedRows(kI420ToRgba709.format, width, planes, row, out, rows);
}
// Rounds each term, as the whole-image path of this member does, while its bands use SumDown.
void _yuv420_to_bgra8888_neon(int32_t width, YuvRowTables planes, int32_t row, uint8_t* const* out,
                              int32_t rows) {
  convertListedRows(kI420ToBgra.format, width, planes, row, out, rows);
}
// Goes straight to the row converter, so the switch to SumDown at odd widths does not apply and
// each term is rounded at every width.
void _nv21_to_rgba8888_row_neon(int32_t width, YuvRowTables rows, uint8_t* const* out) {
  convertYuvRows(kNv21ToRgba.format, EachTerm, {{*rows[0]}, {*rows[1]}, {out[0]}}, width);
}
void _nv21_to_rgba8888_709_row_neon(int32_t width, YuvRowTables rows, uint8_t* const* out) {
  convertYuvRows(kNv21ToRgba709.format, EachTerm, {{*rows[0]}, {*rows[1]}, {out[0]}}, width);
}
// The list has the same four cells as YuvToRgbBand::input_buf, which is why the second luma row is
// at index 3; index 2 is not read. Both rows share the chroma row. A null second luma row would
// leave out[1] unwritten.
void _nv21_to_rgba8888_2rows_neon(int32_t width, YuvRowTables rows, uint8_t* const* out) {
  convertYuvRows(kNv21ToRgba.format, EachTerm, {{*rows[0], *rows[3]}, {*rows[1]}, {out[0], out[1]}},
                 width);
}
void _nv21_to_rgba8888_709_2rows_neon(int32_t width, YuvRowTables rows, uint8_t* const* out) {
  convertYuvRows(kNv21ToRgba709.format, EachTerm,
                 {{*rows[0], *rows[3]}, {*rows[1]}, {out[0], out[1]}}, width);
}
