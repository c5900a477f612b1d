// Runs a few bands of one decode side by side, each on a child job and a thread of its own.
#pragma once

#include <cstdint>

#include "core/dec_info.h"
#include "core/export.h"
#include "jpeg/decode/band_geometry.h"
#include "jpeg/decode/child_job.h"
#include "jpeg/state/output_plan.h"

namespace nalvo::jpeg {

// What a caller asked for: a region of the image as scaled to `size`.
struct RegionRequest {
  uint8_t* buffer = nullptr;
  Size size;
  DecRegion region = {};
  uint32_t sampleSize = 0;
  bool wholeImage = false;  // the region is everything, so bands can be placed in planes

  DecRegion part(RowSpan rows) const {
    return makeRegion(region.x, region.y + rows.top, region.width, rows.rows);
  }

  // What to give the decode of that part. A placed band finds its own rows.
  uint8_t* outputOf(RowSpan rows, ColorType type) const {
    return wholeImage ? buffer : buffer + size_t{rows.top} * region.width * packedPixelSize(type);
  }
};

// Whether the rows of a region follow each other in the buffer, so that it can be cut by offsets.
bool hasStackedRows(const DecInfo& job);

// The color types that the threaded decodes know.
bool isBandColorType(ColorType type);

enum class BandsOutcome { Decoded, Failed, NoChild, NoThread };

using ThreadBody = void* (*)(void*);

// Every thread is joined before this returns. The grid has five bands at most.
BandsOutcome runBands(DecInfo& job, const RegionRequest& request, const BandGrid& grid,
                      ThreadBody body, bool callerDecodesFirst);

// The argument of the thread bodies. They use only the job, the output and the sample size.
struct DecodeThreadParam {
  struct Rows {
    uint32_t x, firstRow, width, rows;
  };

  DecInfo* job = nullptr;
  uint8_t* output = nullptr;
  Rows band = {};
  uint32_t sampleSize = 0;
  Rows bandAgain = {};
  uint32_t fullHeight = 0;
};

NALVO_EXPORT void set_parameter(DecodeThreadParam* param, DecInfo* job, void* output, uint32_t x,
                                uint32_t firstRow, uint32_t width, uint32_t rows,
                                uint32_t sampleSize, uint32_t fullHeight);

// Both decode a child job at its output size, leave the outcome in its `result`, and return null.
NALVO_EXPORT void* decode_jpeg(void* param);
NALVO_EXPORT void* decode_jpeg2(void* param);

}  // namespace nalvo::jpeg
