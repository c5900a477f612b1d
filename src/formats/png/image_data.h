// The IDAT chunks of an indexed PNG as one stream of inflated bytes that can be entered anywhere.
// Everything here raises the reader's errors.
#pragma once

#include <cstdint>
#include <span>

#include "core/export.h"
#include "formats/png/inflater.h"
#include "nalvo/npng.h"

namespace nalvo::formats::png {

constexpr uint32_t kChunkHeaderSize = 8;

struct ImageData {
  Inflater inflater;
  uint32_t idat_offset = 0;  // of the current chunk's length field
  uint32_t chunkLength = 0;
  uint32_t chunkLeft = 0;  // bytes not yet read from the source
  uint32_t crc = 0;        // of the bytes that were
  uint8_t input[8192];

  uint32_t unconsumed() { return chunkLeft + inflater.stream().avail_in; }
};

// Starts at the first chunk, whose header libpng has just read.
void startImageData(NpngReader& reader);

// Fills `out`. When `endsData`, damage that shows only once `out` is full is forgiven.
void inflateImageData(NpngReader& reader, std::span<uint8_t> out, bool endsData);

}  // namespace nalvo::formats::png

// Moves into the chunk at `idatOffset`, to `bytesLeft` before its end. Returns the seek's result.
NALVO_EXPORT int npng_set_read_offset(NpngReader* reader, uint32_t idatOffset, uint32_t bytesLeft);

// Reads the last `skip` bytes of the chunk and its CRC. A mismatch only warns and returns 1, since
// the sum of a chunk that was entered in the middle means nothing.
NALVO_EXPORT int png_opt_crc_finish(NpngReader* reader, uint32_t skip);

// Reads the rest of the current chunk, after the last row.
NALVO_EXPORT void npng_read_finish_IDAT(NpngReader* reader);
