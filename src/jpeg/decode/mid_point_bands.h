// The usual parallel decode. The calling thread hurries through the compressed data, and at the top
// of each band hands a mid-point to a worker, which decodes the band from there.
#pragma once

#include <cstdint>

#include "jpeg/decode/band_geometry.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

[[nodiscard]] bool decodeMidPointBands(DecInfo& job, uint8_t* buffer, Size size,
                                       const ParallelPlan& plan);

// The row hook of the leading pass.
void queueDueBands(JpegInfo& jpeg);

// One band for a worker. It comes from NALVODRUV_OsMalloc, and the worker frees it.
struct DecodeSubArg {
  DecInfo* job;
  uint8_t* buffer;
  uint32_t width;
  uint32_t height;
  int32_t band;
};

// Resumes a band's decoder at its job's current mid-point, or else does as queueDueBands().
NALVO_EXPORT void processMidPoint(JpegInfo* jpeg);

// Queues one band with the job's current mid-point. Gives the pool's result.
NALVO_EXPORT int partialDecodeOnThread(DecInfo* job, uint32_t width, int32_t band);

// Decodes one band. Returns 0.
NALVO_EXPORT int decodeSubTP(DecodeSubArg* arg);

// For a thread outside the pool: decodes that band and every n-th after it, n being the number of
// threads, and waits for the mid-point of each. Returns 0.
NALVO_EXPORT int decodeSub(DecodeSubArg* arg);

}  // namespace nalvo::jpeg
