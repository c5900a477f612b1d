// Child jobs: further decodes over the source of a job, one for each band, region or scanner.
#pragma once

#include <cstdint>

#include "core/dec_info.h"
#include "core/export.h"

namespace nalvo::jpeg {

constexpr DecRegion makeRegion(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  return {.enabled = 1, .x = x, .y = y, .width = width, .height = height};
}

// A region from the two packed pairs of the C interface.
constexpr DecRegion unpackRegion(uint64_t origin, uint64_t size) {
  return makeRegion(static_cast<uint32_t>(origin), static_cast<uint32_t>(origin >> 32),
                    static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32));
}

// A job with its own handle on the parent's source, and the parent's options, sizes and region
// map. A file opened by its path is shared, not opened again: the child reads the very file that
// the parent holds, whatever its name leads to by now. Null over a FILE, which cannot be shared.
DecInfoPtr makeChild(DecInfo& parent, const DecRegion& region, uint32_t sampleSize);

// Lends the child its parent's region map, unless it has a kept decoder already.
[[nodiscard]] bool borrowRegionMap(DecInfo& child);

// Whether the children of a job can read its source at the same time.
inline bool hasShareableSource(const DecInfo& job) {
  return kindOf(*job.io) == IOKind::Path || isMemory(*job.io);
}

// The caller destroys these children, before their parent.
NALVO_EXPORT DecInfo* DRUVJ_CreateTemporaryDecInfo(DecInfo* parent, uint64_t origin, uint64_t size,
                                                   uint32_t sampleSize);

// A child over another source. The caller fills in its region and sample size.
NALVO_EXPORT DecInfo* DRUVJ_CreateTemporaryDecInfoWithIIO(DecInfo* parent, uint32_t kind,
                                                          const void* source, uint32_t size);

}  // namespace nalvo::jpeg
