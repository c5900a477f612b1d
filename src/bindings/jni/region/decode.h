// The clipping region decodes, as the natives of the region decoder class use them.
#pragma once

#include "core/export.h"
#include "nalvo/region.h"

namespace nalvo::jni {

// NxDoDecodeRegionEx and NxDoDecodeRegionPNGEx, except that a null handle and a lack of memory give
// -1 and no log line.
NALVO_EXPORT int DoDecodeRegionEx(void* pixels, DecInfo* job, int32_t x, int32_t y, int32_t width,
                                  int32_t height, uint32_t config, int32_t sampleSize);
NALVO_EXPORT int DoDecodeRegionPNGEx(void* pixels, TileIndexHandle* index, int32_t x, int32_t y,
                                     int32_t width, int32_t height, uint32_t config,
                                     int32_t sampleSize);

}  // namespace nalvo::jni
