// Decoding one region of a job that keeps its region map.
#pragma once

#include <cstdint>

#include "core/dec_info.h"
#include "core/export.h"

namespace nalvo::jpeg {

// NALVODRUV_DecodeRegion in the layout `colorType`, which the job itself does not take on: the
// decodes of one job may then run side by side, each in a layout of its own.
NALVO_EXPORT int decodeRegionIn(DecInfo& job, uint32_t colorType, void* buffer, uint32_t width,
                                uint32_t height, uint64_t origin, uint64_t size,
                                uint32_t sampleSize);

}  // namespace nalvo::jpeg
