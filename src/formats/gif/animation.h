// Composes the frames of an animation over the canvas.
#pragma once

#include <cstdint>

#include "formats/gif/gif_info.h"

// Each copies the composed row to its row of the packed `out`, with unset pixels as 0. They write
// RGBA8888 and BGRA8888 only.
NALVO_EXPORT void DRUVI_WriteAGIFOneToOneRow(GIFInfo* gif, uint8_t* out);
NALVO_EXPORT void DRUVI_DownsizeAGIFRow(GIFInfo* gif, uint8_t* out);

namespace nalvo::formats::gif {

// Writes the whole canvas, which is what shows wherever a frame has no rows.
void showCanvas(const GIFInfo& gif, uint8_t* out);

// Writes the row just decoded over the canvas, and leaves on the canvas what outlives the frame.
void composeRow(GIFInfo& gif, uint8_t* out);

}  // namespace nalvo::formats::gif
