// Building a decoder: first its header, then its output plan and stages.
#pragma once

#include <cstdint>

#include "core/dec_info.h"
#include "core/export.h"
#include "core/status.h"
#include "core/stream_reader.h"

namespace nalvo::jpeg {

struct JpegInfo;

// What the caller wants of one decode.
struct OutputTarget {
  uint32_t imageWidth = 0;  // reported by the set-up
  uint32_t imageHeight = 0;
  uint8_t* buffer = nullptr;  // may be given later, through OutputState::aimAt
  uint32_t reserved = 0;
  uint32_t width = 0;  // of the buffer, after rotation; 0: the image and sample size decide
  uint32_t height = 0;
};
using OutputInfo = OutputTarget;

// A new decoder with its header parsed, or null.
NALVO_EXPORT JpegInfo* DRUVJ_PreInitialize(DecInfo* job, StreamReader* reader);

// Plans the output and starts the decoder. Returns it, or null; the caller frees it in both cases.
NALVO_EXPORT JpegInfo* DRUVJ_PostInitialize(DecInfo* job, OutputTarget* target, JpegInfo* jpeg);

// Both halves: a decoder that is ready for its first row, or null.
NALVO_EXPORT JpegInfo* DRUVJ_Initialize(DecInfo* job, StreamReader* reader, OutputTarget* target);

// The same three for a decoder that takes its header from `kept` instead of parsing it. The second
// frees the decoder when it fails.
NALVO_EXPORT JpegInfo* DRUVJ_RegionPreInitialize(DecInfo* job, StreamReader* reader,
                                                 const JpegInfo* kept);
NALVO_EXPORT JpegInfo* DRUVJ_RegionPostInitialize(DecInfo* job, OutputTarget* target,
                                                  JpegInfo* jpeg);
NALVO_EXPORT JpegInfo* DRUVJ_RegionInitialize(DecInfo* job, StreamReader* reader,
                                              OutputTarget* target, const JpegInfo* kept);

// A decoder for one region, which borrows the region map of the job's kept decoder. Null when the
// job has no map.
NALVO_EXPORT JpegInfo* DRUVJ_GetJpegRegionInfo(DecInfo* job, StreamReader* reader,
                                               OutputTarget* target);

// Chooses the converter and sets up the output stage and the first scan for the decoder's plan. On
// failure the decoder is left empty.
NALVO_EXPORT Status DRUVJ_StartDecompression(JpegInfo* jpeg);

// Chooses transforms, upsamplers and the direct writer, and allocates the row buffers. A further
// call only forgets the buffered rows.
NALVO_EXPORT Status DRUVJ_InitUpsampler(JpegInfo* jpeg);

}  // namespace nalvo::jpeg
