// The row writers: each is a source of pixels for the row sink.
#include "jpeg/reconstruct/row_writers.h"

#include "jpeg/reconstruct/ink.h"
#include "jpeg/reconstruct/packed_word.h"
#include "jpeg/reconstruct/row_sink.h"
#include "jpeg/reconstruct/sampling.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {
namespace {

// The source rows begin at the image's left edge, so the window's offset is applied here. `count`
// is the number of pixels to write, not the source's width.
void writeSamples(OutputState& output, const PixelRow& row, uint32_t count) {
  storePixels(output, 0, row.after(output.plan.window.left), count);
  finishRow(output);
}

// `pixelAt(x)` gives the three components of output pixel x.
template <class PixelAt>
void writeEach(OutputState& output, PixelModel model, uint32_t count, PixelAt pixelAt) {
  // Handles the row in pieces of at most RowPiece::kLength, so `i` is local to the piece while
  // pixelAt gets the column within the output row.
  writeComputedRow(output, count, [=](size_t start, size_t length, RowPiece& __restrict piece) {
    for (size_t i = 0; i < length; ++i) {
      const std::array<uint8_t, 3> pixel = pixelAt(start + i);
      piece.first[i] = pixel[0];
      piece.second[i] = pixel[1];
      piece.third[i] = pixel[2];
    }
    return piece.as(model);
  });
}

// Each word is the sum of four packed pixels. A component of 100 in all four gives 400 in its
// field, and meansOf divides that by 4. The sums start at the output's first column, so no window
// offset is added.
void writeSums(OutputState& output, PixelModel model, const uint32_t* sums, uint32_t count) {
  writeEach(output, model, count, [sums](size_t x) { return meansOf(sums[x]); });
}

// The conversion is a template argument, so it can be inlined into the pixel loop.
template <auto kToRgb>
void writeInks(OutputState& output, const std::array<const uint8_t*, 4>& inks, uint32_t count) {
  writeEach(output, PixelModel::Rgb, count, [inks, left = output.plan.window.left](size_t x) {
    return kToRgb(inks[0][left + x], inks[1][left + x], inks[2][left + x], inks[3][left + x]);
  });
}

// Halved chroma is picked on its own, coarser grid, so that it lies in the middle of its pair.
void writeNearest(OutputState& output, const PixelRow& row, uint32_t sourceCount) {
  const OutputPlan& plan = output.plan;
  // Without halved chroma this is 1, and both axes then pick the same columns.
  const uint32_t perChroma = halvesChromaColumns(plan.colorType) ? 2 : 1;
  // The axes span the whole placed image, not just the written area, so a crop picks the same
  // source columns as the full picture would.
  const SamplingAxis luma{Resampling::Nearest, sourceCount, plan.placed.width};
  const SamplingAxis chroma{Resampling::Nearest, sourceCount, ceilDiv(luma.target, perChroma)};
  writeEach(output, PixelModel::Ycc, plan.area.width(), [&](size_t x) {
    // Output column 0 is column plan.area.left of the placed image. With halved chroma, columns 6
    // and 7 both ask for chroma position 3.
    const auto k = static_cast<uint32_t>(plan.area.left + x);
    const uint32_t chromaColumn = chroma.first(k / perChroma);
    return std::array{row.first[luma.first(k)], row.second[chromaColumn], row.third[chromaColumn]};
  });
}

}  // namespace

void DRUVJ_YcbcrWriteOutput1to1(JpegInfo* jpeg, const uint8_t* luma, const uint8_t* cb,
                                const uint8_t* cr, uint32_t count) {
  writeSamples(jpeg->output, {PixelModel::Ycc, luma, cb, cr}, count);
}

// Passing gray as three equal colours needs no chroma rows. If the output is YUV, rgbToYcc turns
// 100 back into luma 100 with neutral chroma.
void DRUVJ_GrayWriteOutput1to1(JpegInfo* jpeg, const uint8_t* gray, uint32_t count) {
  writeSamples(jpeg->output, {PixelModel::Rgb, gray, gray, gray}, count);
}

void DRUVJ_RGBWriteOutput1to1(JpegInfo* jpeg, const uint8_t* red, const uint8_t* green,
                              const uint8_t* blue, uint32_t count) {
  writeSamples(jpeg->output, {PixelModel::Rgb, red, green, blue}, count);
}

// Black scales the other three inks, so 255 leaves them as they are and 0 gives black.
void DRUVJ_CMYKWriteOutput1to1(JpegInfo* jpeg, const uint8_t* cyan, const uint8_t* magenta,
                               const uint8_t* yellow, const uint8_t* black, uint32_t count) {
  writeInks<cmykToRgb>(jpeg->output, {cyan, magenta, yellow, black}, count);
}

void DRUVJ_YCCKWriteOutput1to1(JpegInfo* jpeg, const uint8_t* luma, const uint8_t* cb,
                               const uint8_t* cr, const uint8_t* black, uint32_t count) {
  writeInks<ycckToRgb>(jpeg->output, {luma, cb, cr, black}, count);
}

void DRUVJ_YcbcrWriteOutput(JpegInfo* jpeg, const uint32_t* sums, uint32_t count) {
  writeSums(jpeg->output, PixelModel::Ycc, sums, count);
}

// meansOf reads all three fields, so each word must hold the gray value in every one of them.
void DRUVJ_GrayWriteOutput(JpegInfo* jpeg, const uint32_t* sums, uint32_t count) {
  writeSums(jpeg->output, PixelModel::Rgb, sums, count);
}

void DRUVJ_RGBWriteOutput(JpegInfo* jpeg, const uint32_t* sums, uint32_t count) {
  writeSums(jpeg->output, PixelModel::Rgb, sums, count);
}

// Takes the source's width, unlike the writers above. The plan supplies the output's width.
void DRUVJ_FastYcbcrWriteOutput(JpegInfo* jpeg, const uint8_t* luma, const uint8_t* cb,
                                const uint8_t* cr, uint32_t sourceCount) {
  writeNearest(jpeg->output, {PixelModel::Ycc, luma, cb, cr}, sourceCount);
}

// Enlarging needs no other path, as nearest sampling simply picks a source column more than once.
void DRUVJ_FastYcbcrUpscaleWriteOutput(JpegInfo* jpeg, const uint8_t* luma, const uint8_t* cb,
                                       const uint8_t* cr, uint32_t sourceCount) {
  writeNearest(jpeg->output, {PixelModel::Ycc, luma, cb, cr}, sourceCount);
}

}  // namespace nalvo::jpeg
