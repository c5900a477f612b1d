// Where the decoded rows of a GIF go, by nearest neighbour, and the writers of still pictures.
#pragma once

#include <algorithm>
#include <cstdint>

#include "formats/gif/gif_info.h"

// Writes the row in the line buffer, or composes it when the record is animated, and moves on to
// the next. Returns 1, or 0 for a row below the screen.
NALVO_EXPORT int DRUVI_WriteTheLine(GIFInfo* gif, uint8_t* firstPixel);

// The two writers, which clip the row to the screen. The second also enlarges.
NALVO_EXPORT void DRUVI_WriteGIFOneToOneRow(GIFInfo* gif, uint8_t* firstPixel);
NALVO_EXPORT void DRUVI_DownsizeGIFRow(GIFInfo* gif, uint8_t* firstPixel);

namespace nalvo::formats::gif {

struct Span {
  uint32_t begin, end;

  uint32_t length() const { return end - begin; }
};

// Along one axis, the output pixels that show `count` screen pixels from `first` on.
inline Span outputSpan(uint32_t first, uint32_t count, uint32_t screenLength,
                       uint32_t outputLength) {
  // The inverse of nearestSource().
  const auto firstShowing = [=](uint32_t pixel) {
    const uint64_t scaledPixel = uint64_t{std::min(pixel, screenLength)} * outputLength;
    return static_cast<uint32_t>((scaledPixel + screenLength - 1 - screenLength / 2) /
                                 screenLength);
  };
  return {firstShowing(first), firstShowing(first + count)};
}

// The output rows that show the row just decoded.
inline Span outputRows(const GIFInfo& gif) {
  return outputSpan(gif.screenRow(), 1, gif.screen.height, gif.output.size.height);
}

// Fills `count` pixels with the screen's background.
void fillBackground(GIFInfo& gif, uint8_t* out, size_t count);

}  // namespace nalvo::formats::gif
