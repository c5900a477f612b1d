// The blocks of a GIF file.
#pragma once

#include "formats/gif/gif_info.h"

// Reads the signature, the screen and the global colours from the source's start. Returns 1 or 0.
NALVO_EXPORT int DRUVI_ParseGIFHeader(GIFDecoderInfo* window, GIFInfo* gif);

// Passes over what is left of the current image and stops before the data of the next, with its
// control, descriptor and colours read. Returns 1, or 0 when there is no further image.
NALVO_EXPORT int DRUVI_SeekImageData(GIFDecoderInfo* window, GIFInfo* gif);
