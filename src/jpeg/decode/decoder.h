// Opening a decoder over the source of a job, and keeping one in the job.
#pragma once

#include <memory>

#include "jpeg/setup/initialize.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// A decoder together with what it reads through. It is not assignable, because that would release
// the members in the wrong order.
struct Decoder {
  Decoder() = default;
  Decoder(Decoder&&) = default;

  DecInfoPtr childJob;  // empty when the decoder works for its caller's job
  std::unique_ptr<ScopedReader> reader;
  JpegInfoPtr jpeg;

  explicit operator bool() const { return jpeg != nullptr; }
  JpegInfo* operator->() const { return jpeg.get(); }
  JpegInfo& operator*() const { return *jpeg; }
};

// Where an entry point logs that it could not begin to read.
struct ReaderSites {
  const char* function = nullptr;
  int noWindow = 0;
  int noSeek = 0;
};

// A reader at the start of the job's JPEG data, or null.
std::unique_ptr<ScopedReader> openReader(DecInfo& job, const ReaderSites& sites = {});

// Reads the header from the start and sets up for an output of `size`. Empty on failure.
Decoder openDecoder(DecInfo& job, Size size);

// The same for a child job, which the decoder then owns. The child may be null.
Decoder openDecoder(DecInfoPtr child, Size size);

inline OutputTarget makeTarget(void* buffer, Size size) {
  return {.buffer = static_cast<uint8_t*>(buffer), .width = size.width, .height = size.height};
}

// A sequential image may hold its luma in one scan and its chroma in the next.
inline bool needsSecondDecoder(const JpegInfo& jpeg) {
  return !jpeg.frame.isProgressive() && jpeg.frame.firstScanIsPartial();
}

// Gives such an image a decoder for the other scan; does nothing for any other. False when the two
// cannot read the source side by side, or do not cover the components between them.
[[nodiscard]] bool attachSecondDecoder(JpegInfo& jpeg, Size size);

// Whether the decoder can deliver what its job asks for: the region begins inside the picture, and
// some writer serves the color type.
bool canDeliver(const JpegInfo& jpeg);

// Makes `jpeg` the job's kept decoder, in place of any other.
void keepDecoder(DecInfo& job, JpegInfoPtr jpeg);

// The same for a decoder that has finished reading, of which only the header and tables stay.
void keepTables(DecInfo& job, JpegInfoPtr jpeg);

// Adds the turn that the EXIF orientation asks for to the job's options, if they say so. False when
// the job's cancel or end stopped the search for the EXIF, which ends the decode.
[[nodiscard]] bool applyExifRotation(DecInfo& job);

}  // namespace nalvo::jpeg
