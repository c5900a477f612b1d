// Turning the colour indices of a still GIF into pixels.
#include "formats/gif/rows.h"

#include "formats/common/pixel_store.h"
#include "formats/gif/animation.h"

using namespace nalvo;
using namespace nalvo::formats;
using namespace nalvo::formats::gif;

namespace {

// Writes the colours of indexAt(0) to indexAt(count - 1). The index `blank` gives zero bytes.
template <typename IndexAt>
void writeIndices(GIFInfo& gif, uint8_t* out, size_t count, int32_t blank, IndexAt indexAt) {
  const auto entryAt = [=, map = gif.activeMap().entries.data()](size_t x) {
    const uint8_t index = indexAt(x);
    const uint32_t entry = map[index];
    return index == blank ? 0 : entry;
  };
  if (isRgbaOrBgra(gif.colorType)) {
    for (size_t x = 0; x < count; ++x) storeUnaligned(out + x * 4, entryAt(x));
  } else if (gif.colorType == ColorType::Indexed) {
    for (size_t x = 0; x < count; ++x) out[x] = indexAt(x);
  } else if (isCommonRgb(gif.colorType)) {
    storeRow(out, count, packedPixelSize(gif.colorType), gif.colorType,
             [=](size_t x) { return unpackWide(entryAt(x)); });
  }
}

uint8_t* pixelAt(const GIFInfo& gif, uint8_t* firstPixel, size_t x, size_t y) {
  return firstPixel + y * gif.output.stride + x * packedPixelSize(gif.colorType);
}

// How many columns of the row just decoded lie on the screen.
uint32_t visibleWidth(const GIFInfo& gif) {
  if (gif.screenRow() >= gif.screen.height || gif.frame.left >= gif.screen.width) return 0;
  return std::min(gif.frame.size.width, gif.screen.width - gif.frame.left);
}

}  // namespace

void gif::fillBackground(GIFInfo& gif, uint8_t* out, size_t count) {
  const int32_t transparent = gif.control.transparentIndex;
  const uint8_t index = gif.control.hasTransparency() ? transparent : gif.backgroundIndex;
  // Without an alpha channel, a transparent background shows the colour of its index.
  const int32_t blank = isRgbaOrBgra(gif.colorType) ? transparent : kNoTransparency;
  writeIndices(gif, out, count, blank, [index](size_t) { return index; });
}

void DRUVI_WriteGIFOneToOneRow(GIFInfo* gif, uint8_t* firstPixel) {
  const uint32_t width = visibleWidth(*gif);
  if (width == 0) return;
  writeIndices(*gif, pixelAt(*gif, firstPixel, gif->frame.left, gif->screenRow()), width,
               gif->control.transparentIndex,
               [line = gif->line.data()](size_t x) { return line[x]; });
  ++gif->output.rowsWritten;
}

void DRUVI_DownsizeGIFRow(GIFInfo* gif, uint8_t* firstPixel) {
  const uint32_t width = visibleWidth(*gif);
  if (width == 0) return;
  // The frame is sampled as though it stood at the left edge, and then moved to its place.
  const uint32_t outputWidth = gif->output.size.width;
  const uint32_t left = scaled(gif->frame.left, outputWidth, gif->screen.width);
  const uint32_t count =
      std::min(outputSpan(0, width, gif->screen.width, outputWidth).length(), outputWidth - left);
  const auto indexAt = [line = gif->line.data(), columns = gif->output.screenColumns.data()](
                           size_t x) { return line[columns[x]]; };

  const Span rows = outputRows(*gif);
  if (count == 0) return;
  for (uint32_t y = rows.begin; y < rows.end; ++y) {
    writeIndices(*gif, pixelAt(*gif, firstPixel, left, y), count, gif->control.transparentIndex,
                 indexAt);
  }
  gif->output.rowsWritten += rows.length();
}

int DRUVI_WriteTheLine(GIFInfo* gif, uint8_t* firstPixel) {
  const bool onScreen = gif->screenRow() < gif->screen.height;
  if (gif->animation.active) {
    composeRow(*gif, firstPixel);
  } else if (gif->output.oneToOne) {
    DRUVI_WriteGIFOneToOneRow(gif, firstPixel);
  } else {
    DRUVI_DownsizeGIFRow(gif, firstPixel);
  }
  gif->rows.advance();
  return onScreen;
}
