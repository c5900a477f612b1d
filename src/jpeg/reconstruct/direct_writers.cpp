// The direct writers: one body over the source's chroma layout.
#include "jpeg/reconstruct/direct_writers.h"

#include "jpeg/reconstruct/row_sink.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {
namespace {

using Row = const uint8_t*;

// The model tells how chroma is shared along a row, `lumaRows` how it is shared between rows. The
// values serve as template arguments, so each layout gets its own copy of the code.
struct Layout {
  PixelModel model;
  uint32_t lumaRows;  // that share one chroma row
};

// In 4:2:0 one chroma sample covers 2 x 2 pixels, in H2V1 two neighbours in a row, in H1V2 two
// pixels one above the other.
constexpr Layout kYuv420{PixelModel::YccHalved, 2};
constexpr Layout kH2V1{PixelModel::YccHalved, 1};
constexpr Layout kH1V2{PixelModel::Ycc, 2};
constexpr Layout kYuv444{PixelModel::Ycc, 1};

// How a pair of rows counts when its second row lies below the window.
enum class Count { Whole, Written };

// The one place where chroma is averaged instead of picked. A last odd pixel keeps its own.
void writeAveraged(OutputState& output, const PixelRow& row, size_t width) {
  // I420 keeps one chroma row for two rows of pixels, so means are worked out for even output rows
  // only.
  if (output.rowsWritten % 2 != 0) {
    storePixels(output, 0, row, width);
    return finishRow(output);
  }
  writeComputedRow(output, width, [&](size_t start, size_t length, RowPiece& piece) {
    // Pairs are counted from the start of the piece, so a piece that began on an odd pixel would
    // average across two pairs.
    const PixelRow in = row.after(start);
    const auto average = [length](Row samples, uint8_t* means) {
      for (size_t j = 0; j < length / 2; ++j) {
        // The sum is an int and cannot overflow a byte; the half is cut off, so 100 and 103 give
        // 101.
        means[j] = static_cast<uint8_t>((samples[2 * j] + samples[2 * j + 1]) / 2);
      }
      // With a length of 5, the pairs fill means 0 and 1, and mean 2 is a copy of sample 4.
      if (length % 2 != 0) means[length / 2] = samples[length - 1];
    };
    average(in.second, piece.second.data());
    average(in.third, piece.third.data());
    return PixelRow{PixelModel::YccHalved, in.first, piece.second.data(), piece.third.data()};
  });
}

template <Layout kLayout>
void writeRow(OutputState& output, const PixelRow& row, size_t width) {
  const uint32_t left = output.plan.window.left;
  const ColorType type = output.plan.colorType;
  // Only 4:4:4 has a chroma sample for every pixel and row, and only I420 output gets its means.
  // Every other combination goes through `storePixels` with the chroma as it is.
  if (kLayout.model == PixelModel::Ycc && kLayout.lumaRows == 1 && type == ColorType::I420) {
    return writeAveraged(output, row.after(left), width);
  }
  // A first pixel that is the second of its pair goes alone, so that the others keep their chroma.
  const bool splitsPair = kLayout.model == PixelModel::YccHalved && left % 2 != 0 && !isYuv(type);
  // With the window at column 5 and a width of 10, pixel 5 is stored alone and the other nine
  // start at 6, the first of a pair. A width of 0 must give no head, or `width - head` would wrap
  // round.
  const size_t head = splitsPair && width > 0 ? 1 : 0;
  if (head > 0) storePixels(output, 0, row.after(left), head);
  storePixels(output, head, row.after(left + head), width - head);
  // Called once for the whole row, after both parts are stored.
  finishRow(output);
}

// `luma0` is row `scaledRow` and `luma1` the one below. A window may begin or end inside a pair:
// with its top at 5, the pair 4 and 5 stores only `luma1`. That row is not compared with the top,
// so a pair must not lie wholly above the window.
template <Layout kLayout, Count kCount>
void write(OutputState& output, Row luma0, Row luma1, Row cb, Row cr, uint32_t width) {
  const Rect& window = output.plan.window;
  // Layouts with a single luma row are not checked against the window, so they must be called only
  // for rows inside it.
  if (kLayout.lumaRows == 1 || output.scaledRow >= window.top) {
    writeRow<kLayout>(output, {kLayout.model, luma0, cb, cr}, width);
  }
  if (kLayout.lumaRows == 1) return;
  if (output.scaledRow + 1 < window.bottom) {
    writeRow<kLayout>(output, {kLayout.model, luma1, cb, cr}, width);
  } else if (kCount == Count::Whole) {
    // If the window's bottom is 7, the pair 6 and 7 stores row 6 alone, yet row 7 is counted too.
    // Under `Written` the count stays at the rows stored.
    ++output.rowsWritten;
  }
}

}  // namespace

// The pixel format comes from the plan's colour type, not from the function called. This one and
// the RGB565 form run the same code.
void DRUVJ_YcbcrWriteOutput1to1_YUV420(JpegInfo* jpeg, Row luma0, Row luma1, Row cb, Row cr,
                                       uint32_t width) {
  write<kYuv420, Count::Whole>(jpeg->output, luma0, luma1, cb, cr, width);
}

void DRUVJ_YcbcrWriteOutput1to1_YUV420_toRGB565(JpegInfo* jpeg, Row luma0, Row luma1, Row cb,
                                                Row cr, uint32_t width) {
  write<kYuv420, Count::Whole>(jpeg->output, luma0, luma1, cb, cr, width);
}

// The two 8888 forms differ from those above only in counting: a pair cut off by the window's
// bottom counts as one row.
void DRUVJ_YcbcrWriteOutput1to1_YUV420_toRGBA8888(JpegInfo* jpeg, Row luma0, Row luma1, Row cb,
                                                  Row cr, uint32_t width) {
  write<kYuv420, Count::Written>(jpeg->output, luma0, luma1, cb, cr, width);
}

void DRUVJ_YcbcrWriteOutput1to1_YUV420_toBGRA8888(JpegInfo* jpeg, Row luma0, Row luma1, Row cb,
                                                  Row cr, uint32_t width) {
  write<kYuv420, Count::Written>(jpeg->output, luma0, luma1, cb, cr, width);
}

// `luma1` is never read in the H2V1 forms. `write` returns before it looks at the way of counting,
// so all four of them act alike.
void DRUVJ_YcbcrWriteOutput1to1_YUV422_H2V1(JpegInfo* jpeg, Row luma0, Row luma1, Row cb, Row cr,
                                            uint32_t width) {
  write<kH2V1, Count::Whole>(jpeg->output, luma0, luma1, cb, cr, width);
}

void DRUVJ_YcbcrWriteOutput1to1_YUV422_H2V1_toRGB565(JpegInfo* jpeg, Row luma0, Row luma1, Row cb,
                                                     Row cr, uint32_t width) {
  write<kH2V1, Count::Whole>(jpeg->output, luma0, luma1, cb, cr, width);
}

void DRUVJ_YcbcrWriteOutput1to1_YUV422_H2V1_toRGBA8888(JpegInfo* jpeg, Row luma0, Row luma1, Row cb,
                                                       Row cr, uint32_t width) {
  write<kH2V1, Count::Written>(jpeg->output, luma0, luma1, cb, cr, width);
}

void DRUVJ_YcbcrWriteOutput1to1_YUV422_H2V1_toBGRA8888(JpegInfo* jpeg, Row luma0, Row luma1, Row cb,
                                                       Row cr, uint32_t width) {
  write<kH2V1, Count::Written>(jpeg->output, luma0, luma1, cb, cr, width);
}

// Chroma has full width here, so no pair is split at an odd left edge; only the sharing between
// rows remains, with the same window checks as 4:2:0.
void DRUVJ_YcbcrWriteOutput1to1_YUV422_H1V2(JpegInfo* jpeg, Row luma0, Row luma1, Row cb, Row cr,
                                            uint32_t width) {
  write<kH1V2, Count::Whole>(jpeg->output, luma0, luma1, cb, cr, width);
}

void DRUVJ_YcbcrWriteOutput1to1_YUV422_H1V2_toRGB565(JpegInfo* jpeg, Row luma0, Row luma1, Row cb,
                                                     Row cr, uint32_t width) {
  write<kH1V2, Count::Whole>(jpeg->output, luma0, luma1, cb, cr, width);
}

void DRUVJ_YcbcrWriteOutput1to1_YUV422_H1V2_toRGBA8888(JpegInfo* jpeg, Row luma0, Row luma1, Row cb,
                                                       Row cr, uint32_t width) {
  write<kH1V2, Count::Written>(jpeg->output, luma0, luma1, cb, cr, width);
}

void DRUVJ_YcbcrWriteOutput1to1_YUV422_H1V2_toBGRA8888(JpegInfo* jpeg, Row luma0, Row luma1, Row cb,
                                                       Row cr, uint32_t width) {
  write<kH1V2, Count::Written>(jpeg->output, luma0, luma1, cb, cr, width);
}

// The only layout that can reach `writeAveraged`, and only when the plan asks for I420.
void DRUVJ_YcbcrWriteOutput1to1_YUV444(JpegInfo* jpeg, Row luma0, Row luma1, Row cb, Row cr,
                                       uint32_t width) {
  write<kYuv444, Count::Whole>(jpeg->output, luma0, luma1, cb, cr, width);
}

void DRUVJ_YcbcrWriteOutput1to1_YUV444_toRGB565(JpegInfo* jpeg, Row luma0, Row luma1, Row cb,
                                                Row cr, uint32_t width) {
  write<kYuv444, Count::Whole>(jpeg->output, luma0, luma1, cb, cr, width);
}

void DRUVJ_YcbcrWriteOutput1to1_YUV444_toRGBA8888(JpegInfo* jpeg, Row luma0, Row luma1, Row cb,
                                                  Row cr, uint32_t width) {
  write<kYuv444, Count::Written>(jpeg->output, luma0, luma1, cb, cr, width);
}

void DRUVJ_YcbcrWriteOutput1to1_YUV444_toBGRA8888(JpegInfo* jpeg, Row luma0, Row luma1, Row cb,
                                                  Row cr, uint32_t width) {
  write<kYuv444, Count::Written>(jpeg->output, luma0, luma1, cb, cr, width);
}

// Leaves `rowsWritten` as it is, so progress cannot be read from that count.
void DRUVJ_YcbcrWriteOutput1to1_NULL(JpegInfo*, Row, Row, Row, Row, uint32_t) {}

}  // namespace nalvo::jpeg
