// The one walk over JPEG markers, shared by the probes, the EXIF reader and the header parser.
#pragma once

#include <cstdint>

#include "core/dec_info.h"
#include "core/status.h"
#include "core/stream_reader.h"

namespace nalvo {

enum class Marker : uint8_t {
  Sof0 = 0xC0,  // baseline
  Sof1 = 0xC1,  // extended sequential
  Sof2 = 0xC2,  // progressive
  Dht = 0xC4,
  Rst0 = 0xD0,
  Rst7 = 0xD7,
  Soi = 0xD8,
  Eoi = 0xD9,
  Sos = 0xDA,
  Dqt = 0xDB,
  Dnl = 0xDC,
  Dri = 0xDD,
  App0 = 0xE0,
  App1 = 0xE1,
  App2 = 0xE2,
  App13 = 0xED,
  App14 = 0xEE,
  App15 = 0xEF,
  Com = 0xFE,
};

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr int32_t kLengthFieldSize = 2;  // a segment's length counts this field too

constexpr bool isFrameMarker(Marker marker) {
  return marker >= Marker::Sof0 && marker <= Marker::Sof2;
}

constexpr bool isTableMarker(Marker marker) {
  return marker == Marker::Dht || marker == Marker::Dqt || marker == Marker::Dri;
}

// Segments that say nothing about the coded picture.
constexpr bool isAncillaryMarker(Marker marker) {
  return (marker >= Marker::App0 && marker <= Marker::App15) || marker == Marker::Com ||
         marker == Marker::Dnl;
}

// What a handler tells the walk.
enum class WalkStep { Next, Done, Failed };

constexpr WalkStep nextIf(bool ok) { return ok ? WalkStep::Next : WalkStep::Failed; }

// Where a walk logs that the data ended. Without a function it is silent.
struct WalkLog {
  const char* function = nullptr;
  int beforePrefix = 0;
  int afterPrefix = 0;
};

// Where a skip logs its failures. A site of 0 is silent.
struct SkipLog {
  const char* function = nullptr;
  int noLength = 0;
  int badLength = 0;
  int truncated = 0;
};

// A source that holds no picture (a video under a photo's name, a device that never ends) keeps a
// walk reading for as long as it goes on, so a walk that serves a job stops once that job is
// cancelled or ended, as its rows would. It asks whenever the reader has moved a window further,
// never for each byte, so a header that fits in one window is never asked about at all. Without a
// job only the end of the data stops the walk.
class WalkStop {
 public:
  WalkStop() = default;
  WalkStop(const DecInfo* job, const StreamReader& reader) : job_(job), lookedAt_(reader.total) {}

  // True from the look that found the job cancelled on.
  [[nodiscard]] bool requested(const StreamReader& reader) {
    if (stopped_ || !job_ || reader.total - lookedAt_ < uint32_t{kWindowSize}) return stopped_;
    lookedAt_ = reader.total;
    return stopped_ = cancelRequested(*job_);
  }

 private:
  const DecInfo* job_ = nullptr;
  uint32_t lookedAt_ = 0;  // the reader's total when it last looked; the wrap of either is harmless
  bool stopped_ = false;
};

// Consumes everything up to and including the first FF D8.
[[nodiscard]] bool findStartOfImage(StreamReader& reader, const DecInfo* job = nullptr);

// Consumes stray bytes, fill bytes and the next marker. Any code counts, a stuffed zero too. A walk
// that `stop` ends logs no end of the data.
[[nodiscard]] bool readMarker(StreamReader& reader, Marker& marker, const WalkLog& log = {},
                              WalkStop* stop = nullptr);

// Consumes a length field and gives the size of the data behind it.
[[nodiscard]] bool readSegmentSize(StreamReader& reader, uint32_t& size, const SkipLog& log = {});

// Consumes a segment, from its length field on.
[[nodiscard]] bool skipSegment(StreamReader& reader, const SkipLog& log = {});

// Calls `handle(marker)`, with the reader just behind the marker, until it is done or fails, or
// until `job` is cancelled or ended.
template <typename Handler>
Status walkMarkers(StreamReader& reader, const WalkLog& log, Handler&& handle,
                   const DecInfo* job = nullptr) {
  WalkStop stop(job, reader);
  Marker marker{};
  while (readMarker(reader, marker, log, &stop)) {
    const WalkStep step = handle(marker);
    if (step != WalkStep::Next) return step == WalkStep::Done ? Status::Ok : Status::Error;
  }
  return Status::Error;
}

}  // namespace nalvo
