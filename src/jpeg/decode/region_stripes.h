// A region as a list of stripes, from which two threads help themselves.
#pragma once

#include <cstdint>

#include "jpeg/decode/band_threads.h"

namespace nalvo::jpeg {

struct RegionJob {
  uint32_t x, firstRow, width, rows;
  uint8_t* output;
  uint8_t taken;
};

// False when the region is a single stripe, and when a thread or a stripe fails.
[[nodiscard]] bool decodeStripes(DecInfo& job, const RegionRequest& request);

// Gives the job a new list, with stripes as high as its sample size suggests. Returns 1, or 0 when
// the region is not worth cutting or cannot be cut.
NALVO_EXPORT int DRUVJ_MakeRDJobList(DecInfo* job, void* buffer, uint64_t origin, uint64_t size);

// Takes the next stripe, which stays the list's. Null when none is left.
NALVO_EXPORT RegionJob* DRUVJ_GetOneJob(DecInfo* job);

// A thread body: decodes stripes of the job in a DecodeThreadParam until none is left. The job's
// output size is that of the scaled image, and its `result` becomes 0 when a stripe fails.
NALVO_EXPORT void* decode_jpeg_greedy(void* param);

}  // namespace nalvo::jpeg
