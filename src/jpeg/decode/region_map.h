// The region map: a decoder that has passed once over the whole image, kept in the job with the
// snapshots from which region decodes start.
#pragma once

#include <cstdint>

#include "jpeg/setup/initialize.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

inline bool hasRegionMap(const DecInfo& job) {
  return job.jpeg.regionMap && *job.jpeg.regionMap != 0 && job.jpeg.keptDecoder;
}

inline bool usesRegionMap(const DecInfo& job) {
  return hasRegionMap(job) && hasOption(job, NALVO_OPTION_KEEP_STATE);
}

inline bool regionMapFailed(const DecInfo& job) {
  return job.jpeg.regionMap && *job.jpeg.regionMap == 0;
}

// A job gets one attempt. Its region stays as the caller set it.
[[nodiscard]] bool buildRegionMap(DecInfo& job);

// Declares the job's kept decoder, whose snapshots are complete, to be its map.
[[nodiscard]] bool publishRegionMap(DecInfo& job);

// buildRegionMap() for a job with any options. The buffer is not written. Returns 1 or 0.
NALVO_EXPORT int DRUVJ_CreateRegionMap(DecInfo* job, void* buffer);

// The pass itself, which leaves its decoder in the job. Returns 1 or 0.
NALVO_EXPORT int DRUVJ_ScanJPEG4Region(DecInfo* job, void* buffer, uint32_t width, uint32_t height);
NALVO_EXPORT Status DRUVJ_ScanImage(DecInfo* job, StreamReader* reader, OutputTarget* target);

// Of the kept decoder, in pixels; UINT32_MAX without one.
NALVO_EXPORT uint32_t DRUVJ_GetMcuHeight(const DecInfo* job);

}  // namespace nalvo::jpeg
