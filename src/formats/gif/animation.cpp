// Transparency and disposal, applied at the output's size.
#include "formats/gif/animation.h"

#include <algorithm>
#include <span>

#include "formats/common/pixel_store.h"
#include "formats/gif/rows.h"

namespace nalvo::formats::gif {
namespace {

void showPixels(std::span<const uint32_t> pixels, uint8_t* out) {
  for (size_t x = 0; x < pixels.size(); ++x) {
    storeUnaligned<uint32_t>(out + x * 4, pixels[x] == kUnset ? 0 : pixels[x]);
  }
}

// The frame row already has the output's width, so scaled and unscaled rows are written alike.
void showFrameRow(const GIFInfo& gif, uint8_t* out) {
  if (!isRgbaOrBgra(gif.colorType)) return;
  const Animation& animation = gif.animation;
  showPixels(animation.frameRow.span(), out + animation.outputRow * animation.frameRow.size() * 4);
}

void paintFrame(GIFInfo& gif, Span columns) {
  const uint32_t* map = gif.activeMap().entries.data();
  const uint32_t* screenColumns = gif.output.screenColumns.data();
  const uint8_t* line = gif.line.data();
  const uint32_t left = gif.frame.left;
  const int32_t transparent = gif.control.transparentIndex;
  uint32_t* row = gif.animation.frameRow.data();
  for (uint32_t x = columns.begin; x < columns.end; ++x) {
    const uint8_t index = line[screenColumns[x] - left];
    if (index != transparent) row[x] = map[index];
  }
}

void dispose(const Control& control, const uint32_t* composed, uint32_t* canvas, size_t count) {
  if (control.disposal == Disposal::ToBackground) {
    std::fill_n(canvas, count, control.hasTransparency() ? kUnset : kClearWhite);
  } else if (control.disposal != Disposal::ToPrevious) {
    std::copy_n(composed, count, canvas);
  }
}

}  // namespace

void showCanvas(const GIFInfo& gif, uint8_t* out) { showPixels(gif.animation.canvas.span(), out); }

void composeRow(GIFInfo& gif, uint8_t* out) {
  Animation& animation = gif.animation;
  const uint32_t width = gif.output.size.width;
  const Span columns = outputSpan(gif.frame.left, gif.frame.size.width, gif.screen.width, width);
  const Span rows = outputRows(gif);
  const auto write = gif.output.oneToOne ? DRUVI_WriteAGIFOneToOneRow : DRUVI_DownsizeAGIFRow;
  for (uint32_t y = rows.begin; y < rows.end; ++y) {
    uint32_t* canvas = &animation.canvas[size_t{y} * width];
    std::copy_n(canvas, width, animation.frameRow.data());
    paintFrame(gif, columns);
    dispose(gif.control, animation.frameRow.data() + columns.begin, canvas + columns.begin,
            columns.length());
    animation.outputRow = y;
    write(&gif, out);
  }
  gif.output.rowsWritten += rows.length();
}

}  // namespace nalvo::formats::gif

void DRUVI_WriteAGIFOneToOneRow(GIFInfo* gif, uint8_t* out) {
  nalvo::formats::gif::showFrameRow(*gif, out);
}

void DRUVI_DownsizeAGIFRow(GIFInfo* gif, uint8_t* out) {
  nalvo::formats::gif::showFrameRow(*gif, out);
}
