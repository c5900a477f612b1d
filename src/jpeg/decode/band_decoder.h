// The decoders that stay in a job between the calls of a band-by-band decode: the one that starts
// at the top, and one for each mid-point that the caller loaded.
#pragma once

#include <cstdint>
#include <memory>

#include "jpeg/decode/decoder.h"
#include "jpeg/decode/row_queue.h"
#include "nalvo/jpeg_decode.h"

namespace nalvo::jpeg {

enum class BandResult : int {
  Failed = NALVO_BAND_FAILED,
  Done = NALVO_BAND_DONE,
  NoDecoder = NALVO_BAND_NO_DECODER,
  More = NALVO_BAND_MORE,
  Cancelled = NALVO_BAND_CANCELLED,
};

// How a decoder delivers its rows. It keeps to the way of its first call.
enum class Delivery { Undecided, WholeImage, Bands, BandsWithContext };

struct BandDecoder {
  BandDecoder(Decoder opened, Size preparedSize);

  // Empty once the image has ended, when the JpegInfo has been freed or has become the region map.
  Decoder decoder;
  const Size size;        // as prepared
  StreamState scanStart;  // for a region map that has to be scanned again
  bool scansFound = false;

  // In rows of the whole output. The decoder's own row 0 is `firstRow`, which is even.
  uint32_t firstRow = 0;
  uint32_t endRow = 0;
  uint32_t nextRow = 0;

  uint32_t sourceRow = 0;  // of the image, at which its mid-point lies

  Delivery delivery = Delivery::Undecided;
  RowQueue queue;            // unless the whole image goes into one buffer
  uintptr_t lastBuffer = 0;  // else that buffer's address, which may change between calls
};

// A place in the job that owns a BandDecoder, or holds null.
using BandSlot = void*;

inline BandDecoder* decoderIn(BandSlot slot) { return static_cast<BandDecoder*>(slot); }

// Replaces what the slot holds. Returns the decoder.
BandDecoder* install(DecInfo& job, BandSlot& slot, std::unique_ptr<BandDecoder> decoder);

// Frees the slot's decoder and gives the result of a call that has gone wrong.
BandResult abandon(DecInfo& job, BandSlot& slot);

// Checks the arguments that all band calls share, and readies the decoder for its first row.
[[nodiscard]] bool beginBand(DecInfo& job, BandDecoder& band, Size size, uint32_t mode,
                             uint32_t bandRows, Delivery delivery);

// From now on the decoder records snapshots, into the map of the job's other decoders if they have
// one. Only single-scan sequential images get a map. False when out of memory.
bool recordRegionMap(DecInfo& job, BandDecoder& band);

// After the last row: leaves the region map in the job if one was recorded. Without a map the slot
// is emptied, unless it is to `stay` until the abort.
BandResult finishImage(DecInfo& job, BandSlot& slot, bool stay);

// Builds the job's band decoder over a reader that stays the caller's, and must outlive it.
NALVO_EXPORT Status DRUVJ_DecodeImageIterInit(DecInfo* job, StreamReader* reader,
                                              OutputTarget* target);

// The same with the target spelled out. Returns 1 or 0.
NALVO_EXPORT int DRUVJ_JPEGDecIterInit(DecInfo* job, StreamReader* reader, void* buffer,
                                       uint32_t width, uint32_t height);

// Finds all scans of a progressive band decoder at once. Returns 200, or 0 after releasing it.
NALVO_EXPORT int DRUVJ_JPEGDecIterInitProg(JpegInfo* jpeg);

}  // namespace nalvo::jpeg
