// The central driver, on which every decode of a whole image, a band or a region ends up.
#pragma once

#include <cstdint>

#include "jpeg/setup/initialize.h"

namespace nalvo::jpeg {

// Builds a decoder over `reader`, which stands at the start of the JPEG, and runs it to its end.
NALVO_EXPORT Status DRUVJ_DecodeImage(DecInfo* job, StreamReader* reader, OutputTarget* target);

// The same with the target spelled out. Returns 1 or 0.
NALVO_EXPORT int DRUVJ_DecodeFrame(DecInfo* job, StreamReader* reader, void* buffer, uint32_t width,
                                   uint32_t height);

}  // namespace nalvo::jpeg
