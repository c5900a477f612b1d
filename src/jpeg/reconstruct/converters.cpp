// The four-point resampler and the nearest-row selector behind all colour converters.
#include "jpeg/reconstruct/converters.h"

#include <algorithm>
#include <utility>

#include "jpeg/reconstruct/ink.h"
#include "jpeg/reconstruct/packed_word.h"
#include "jpeg/reconstruct/row_writers.h"
#include "jpeg/reconstruct/sampling.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {
namespace {

using Rows = std::array<const uint8_t*, kMaxComponents>;

// A colour space says how a pixel is packed, and which writers take its rows.

struct Gray {
  // Gray also goes through three-channel words: `pack` repeats its one sample in all three fields,
  // so the summing code needs no case of its own for it.
  static constexpr uint32_t kComponents = 1;
  static constexpr auto writePacked = DRUVJ_GrayWriteOutput;
  static uint32_t pack(const Rows& in, size_t x) { return packWord(in[0][x], in[0][x], in[0][x]); }
  static void writeSamples(JpegInfo* jpeg, const Rows& in, uint32_t count) {
    DRUVJ_GrayWriteOutput1to1(jpeg, in[0], count);
  }
};

// The samples enter the word as they are, so a YCbCr image is averaged as Y, Cb and Cr, and its
// conversion is left to the writer, which sees one sum per output pixel.
template <auto kWriteSamples, auto kWritePacked>
struct ThreeComponents {
  static constexpr uint32_t kComponents = 3;
  static constexpr auto writePacked = kWritePacked;
  static uint32_t pack(const Rows& in, size_t x) { return packWord(in[0][x], in[1][x], in[2][x]); }
  static void writeSamples(JpegInfo* jpeg, const Rows& in, uint32_t count) {
    kWriteSamples(jpeg, in[0], in[1], in[2], count);
  }
};

// A word has room for three channels only, so four inks become RGB before they are averaged, and
// the sums go to the RGB writer. At the scaled size nothing is packed, and `kWriteSamples` gets
// all four ink rows.
template <auto kWriteSamples, auto kToRgb>
struct FourComponents {
  static constexpr uint32_t kComponents = 4;
  static constexpr auto writePacked = DRUVJ_RGBWriteOutput;
  static uint32_t pack(const Rows& in, size_t x) {
    const auto [red, green, blue] = kToRgb(in[0][x], in[1][x], in[2][x], in[3][x]);
    return packWord(red, green, blue);
  }
  static void writeSamples(JpegInfo* jpeg, const Rows& in, uint32_t count) {
    kWriteSamples(jpeg, in[0], in[1], in[2], in[3], count);
  }
};

using Ycbcr = ThreeComponents<DRUVJ_YcbcrWriteOutput1to1, DRUVJ_YcbcrWriteOutput>;
using Rgb = ThreeComponents<DRUVJ_RGBWriteOutput1to1, DRUVJ_RGBWriteOutput>;
using Cmyk = FourComponents<DRUVJ_CMYKWriteOutput1to1, cmykToRgb>;
using Ycck = FourComponents<DRUVJ_YCCKWriteOutput1to1, ycckToRgb>;

// Entries past the space's component count stay null, so a space may read only its first
// `kComponents` rows.
template <class Space>
Rows currentRows(const OutputState& output) {
  Rows rows{};
  for (uint32_t c = 0; c < Space::kComponents; ++c) rows[c] = output.upsampler.row(c);
  return rows;
}

// Both routines ask this first. `catchUp` subtracts the crop's top without a sign, so it relies on
// rows above the window having been dropped here.
bool wantsRow(const OutputState& output, int32_t rowCount) {
  return rowCount > 0 && output.scaledRow >= output.plan.window.top && !output.complete();
}

// Sums the two points of each output column of the current row.
template <class Space>
void sumAcross(OutputState& output) {
  const Rows rows = currentRows<Space>(output);
  const size_t left = output.plan.window.left;
  const std::span source = output.resampler.source.span();
  // Packing the window once means that a source column shared by several output columns goes
  // through the ink conversion only once.
  for (size_t x = 0; x < source.size(); ++x) source[x] = Space::pack(rows, left + x);

  const uint16_t* columns = output.resampler.columns.data();
  for (uint32_t& sum : output.resampler.current) {
    // Whole words are added and nothing is divided yet. With the second row added later, a channel
    // can reach 4 x 255 = 1020, and its field must hold that without carrying into the next.
    sum = source[columns[0]] + source[columns[1]];
    columns += 2;
  }
}

// Moves on to the first output row that does not end above the current scaled row, and returns
// that scaled row, counted from the crop's top. Only a decode that starts midway passes over any.
uint32_t catchUp(OutputState& output) {
  const uint32_t row = output.scaledRow - output.plan.crop.top;
  const SamplingAxis axis = rowsOf(output.plan);
  // Being a reference, it keeps the advance for the rows that follow; it never moves back within a
  // decode.
  uint32_t& next = output.resampler.nextRow;
  while (next < output.plan.area.bottom && axis.second(next) < row) ++next;
  return row;
}

// Each scaled row is summed across once and then serves every output row with a point on it. If
// output row 3 has points on rows 6 and 7, row 6 parks its sums in `pending`, and row 7 adds its
// own and writes the result.
template <class Space>
void average(JpegInfo* jpeg, int32_t rowCount) {
  OutputState& output = jpeg->output;
  const OutputPlan& plan = output.plan;
  if (!wantsRow(output, rowCount)) return;
  // `prepareResampler` allocates no buffers for this case, so it must leave before they are
  // touched. The rows are passed from column 0, without the window's offset.
  if (plan.oneToOne()) {
    return Space::writeSamples(jpeg, currentRows<Space>(output), plan.area.width());
  }

  Resampler& state = output.resampler;
  const uint32_t row = catchUp(output);
  const SamplingAxis axis = rowsOf(plan);
  const auto hasPointHere = [&] {
    return state.nextRow < plan.area.bottom &&
           (axis.first(state.nextRow) == row || axis.second(state.nextRow) == row);
  };
  // A row between two points adds nothing: with points on rows 4 and 7, rows 5 and 6 skip the
  // work.
  if (hasPointHere()) sumAcross<Space>(output);

  for (; hasPointHere(); ++state.nextRow) {
    // The second point is still to come. The swap keeps the sums without copying but leaves old
    // data in `current`, so the loop has to end here. `nextRow` stays, and the same output row is
    // met again when its second row arrives.
    if (axis.second(state.nextRow) > row) {
      std::swap(state.pending, state.current);
      state.pendingRow = state.nextRow;
      return;
    }
    // An output row that was not parked, as when both its points fall on this row, takes the
    // current sums twice.
    const auto& upper = state.pendingRow == state.nextRow ? state.pending : state.current;
    // The total goes into `pending`, in place if that was the upper half, because `current` may be
    // needed again by the next output row.
    std::ranges::transform(upper, state.current, state.pending.begin(), std::plus());
    Space::writePacked(jpeg, state.pending.data(), plan.area.width());
  }
}

// Only an output row's second point counts here, so no sums are kept. When enlarging, one scaled
// row may be the second point of several output rows and is then written once for each. The choice
// of columns is left to `kWriteNearest`, which gets the full width of the crop.
template <auto kWriteNearest>
void pick(JpegInfo* jpeg, int32_t rowCount) {
  OutputState& output = jpeg->output;
  const OutputPlan& plan = output.plan;
  if (!wantsRow(output, rowCount)) return;
  const Rows in = currentRows<Ycbcr>(output);
  if (plan.oneToOne()) return Ycbcr::writeSamples(jpeg, in, plan.area.width());

  const uint32_t row = catchUp(output);
  const uint32_t left = plan.crop.left;
  uint32_t& next = output.resampler.nextRow;
  for (; next < plan.area.bottom && rowsOf(plan).second(next) == row; ++next) {
    kWriteNearest(jpeg, in[0] + left, in[1] + left, in[2] + left, plan.crop.width());
  }
}

}  // namespace

bool prepareResampler(OutputState& output) {
  const OutputPlan& plan = output.plan;
  Resampler& state = output.resampler;
  state.nextRow = plan.area.top;
  // Without this, sums parked by an earlier decode could be taken for the upper half of a row in
  // this one.
  state.pendingRow = Resampler::kNoRow;
  if (plan.oneToOne() || plan.resampling == Resampling::Nearest) return true;

  const uint32_t width = plan.area.width();
  if (!state.columns.allocate(CheckedSize(width) * 2) ||
      !state.source.allocate(plan.window.width()) || !state.current.allocate(width) ||
      !state.pending.allocate(width)) {
    return false;
  }
  const SamplingAxis axis = columnsOf(plan);
  // The axis counts columns from the crop's left edge, but `source` starts at the window's. With
  // the crop at 100 and the window at 140, this is 40, and a point in crop column 45 is read from
  // `source[5]`, which is scaled column 145.
  const uint32_t firstColumn = plan.window.left - plan.crop.left;
  uint16_t* column = state.columns.data();
  for (uint32_t k = plan.area.left; k < plan.area.right; ++k) {
    *column++ = static_cast<uint16_t>(axis.first(k) - firstColumn);
    *column++ = static_cast<uint16_t>(axis.second(k) - firstColumn);
  }
  return true;
}

// The row argument is ignored here and in all converters below. They read the upsampler's current
// row, which must be ready before the call.
void DRUVJ_DoYcbcrToRgb(JpegInfo* jpeg, SampleRows, int32_t count) { average<Ycbcr>(jpeg, count); }

void DRUVJ_DoYcbcrToRgb_Partial(JpegInfo* jpeg, SampleRows, int32_t count) {
  average<Ycbcr>(jpeg, count);
}

void DRUVJ_DoFastYcbcrToRgb_Partial(JpegInfo* jpeg, SampleRows, int32_t count) {
  average<Ycbcr>(jpeg, count);
}

void DRUVJ_DoYcbcrToUpscaleRgb(JpegInfo* jpeg, SampleRows, int32_t count) {
  average<Ycbcr>(jpeg, count);
}

void DRUVJ_DoFastYcbcrToRgb(JpegInfo* jpeg, SampleRows, int32_t count) {
  pick<DRUVJ_FastYcbcrWriteOutput>(jpeg, count);
}

// Picks the same rows as the form above; only the writer differs.
void DRUVJ_DoFastYcbcrToUpscaleRgb(JpegInfo* jpeg, SampleRows, int32_t count) {
  pick<DRUVJ_FastYcbcrUpscaleWriteOutput>(jpeg, count);
}

void DRUVJ_DoGrayConvert(JpegInfo* jpeg, SampleRows, int32_t count) { average<Gray>(jpeg, count); }

void DRUVJ_DoGrayConvert_Partial(JpegInfo* jpeg, SampleRows, int32_t count) {
  average<Gray>(jpeg, count);
}

void DRUVJ_DoGrayUpscaleConvert(JpegInfo* jpeg, SampleRows, int32_t count) {
  average<Gray>(jpeg, count);
}

void DRUVJ_DoRgbConvert(JpegInfo* jpeg, SampleRows, int32_t count) { average<Rgb>(jpeg, count); }

void DRUVJ_DoRgbConvert_Partial(JpegInfo* jpeg, SampleRows, int32_t count) {
  average<Rgb>(jpeg, count);
}

void DRUVJ_DoRgbUpscaleConvert(JpegInfo* jpeg, SampleRows, int32_t count) {
  average<Rgb>(jpeg, count);
}

void DRUVJ_DoCMYKToRgb(JpegInfo* jpeg, SampleRows, int32_t count) { average<Cmyk>(jpeg, count); }

void DRUVJ_DoCMYKToRgb_Partial(JpegInfo* jpeg, SampleRows, int32_t count) {
  average<Cmyk>(jpeg, count);
}

void DRUVJ_DoYCCKToRgb(JpegInfo* jpeg, SampleRows, int32_t count) { average<Ycck>(jpeg, count); }

void DRUVJ_DoYCCKToRgb_Partial(JpegInfo* jpeg, SampleRows, int32_t count) {
  average<Ycck>(jpeg, count);
}

}  // namespace nalvo::jpeg
