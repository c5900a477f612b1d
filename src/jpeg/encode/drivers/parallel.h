// Baseline encoding in bands that are coded at the same time and then joined.
//
// The first band carries the header, each later one opens with its restart marker, and the last
// ends with EOI, so the result is byte for byte that of one thread.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

struct EncBandJob {
  RawInfo raw;  // keeps the band's own error
  uint8_t* output;
  EncOption* option;  // shared, and only read while bands run
  int64_t size;       // the capacity of `output`, then the length of the band's stream
  int32_t quality;    // the same as the option's
  int32_t result;
  int32_t succeeded;
};

// Encodes the band of an EncBandJob into its block. Returns null.
NALVO_EXPORT void* _ruv_tencode_jpeg_to_file(void* job);

// Whether the picture is encoded in bands at all.
bool suitsBands(const RawInfo& raw);

// For a picture that suits bands and has pixels. They return 1 or 0.
int encodeBandsToFile(RawInfo& raw, const char* path, int32_t quality);
int encodeBandsToBlock(RawInfo& raw, uint8_t*& block, int64_t& capacity, int32_t quality);

}  // namespace nalvo::encode
