// Decodes the image data of a GIF into rows.
#pragma once

#include "formats/gif/gif_info.h"

// Decodes the image at which DRUVI_SeekImageData stopped and writes its rows, composed over the
// canvas when the record is animated. Returns 1, also when `io` ends inside a sub-block, or 0.
NALVO_EXPORT int DRUVI_DecodeGIFImage(IOHandle* io, GIFInfo* gif, uint8_t* firstPixel);
