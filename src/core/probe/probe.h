// The stages of the probe, each working on a reader that stands at the start of the image.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "core/image_types.h"
#include "core/status.h"
#include "core/stream_reader.h"
#include "nalvo/probe.h"

namespace nalvo {

constexpr int32_t kSignatureSize = 8;

// The type by the first 8 bytes, which stay unread. `job` is not used.
NALVO_EXPORT ImageType DRUV_GetImageType(DecInfo* job, StreamReader* reader);

// Recognises the source and writes its size into the job and the details into `info`, which may be
// null. The second form accepts fewer BMP headers and leaves the job's ICC flag alone.
NALVO_EXPORT ImageType DRUV_Parse(DecInfo* job, StreamReader* reader, ImageInfo* info);
NALVO_EXPORT ImageType DRUV_ParseJPEGOffset(DecInfo* job, StreamReader* reader, ImageInfo* info);

NALVO_EXPORT ImageType __DRUV_ParserWBMP(DecInfo* job, StreamReader* reader);

// Counts the images into `info->valid` and sums their delays into the job.
NALVO_EXPORT ImageType __DRUV_ParserGIF(DecInfo* job, StreamReader* reader, ImageInfo* info,
                                        int32_t minimumDelay);

// The header walks take a mode. Callers pass kHeaderWalkMode; the walks also accept
// kOtherHeaderWalkMode and treat it exactly alike, and refuse every other value.
constexpr int32_t kHeaderWalkMode = 8;
constexpr int32_t kOtherHeaderWalkMode = 2;
constexpr bool isWalkMode(int32_t mode) {
  return mode == kHeaderWalkMode || mode == kOtherHeaderWalkMode;
}

// Reads a JPEG's markers up to its first scan.
NALVO_EXPORT Status DRUVJ_SimpleParser(StreamReader* reader, int32_t mode, ImageInfo* found);

// DRUVJ_GetHInfo for a decode of `job`, whose cancel or end stops the walk. With a null job
// only the end of the data stops it.
int readJpegHeader(IOHandle& io, ImageInfo& info, const DecInfo* job);

// NALVODRUV_JpgParser for a decode of the job: the same probe, which a cancel or an end stops.
int probeJpegForDecode(DecInfo& job, ImageInfo& info);

// The source offset just past the EOI marker, or 201 on failure. DRUVJ_GetEOIOffset can tell that
// from a JPEG of 201 bytes.
NALVO_EXPORT uint32_t DRUVJ_EOIParser(StreamReader* reader, int32_t mode, ImageInfo* found);

}  // namespace nalvo
