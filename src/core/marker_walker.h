// The one walk over JPEG markers, shared by the probes, the EXIF reader and the header parser.
#pragma once

#include <cstdint>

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

// Consumes everything up to and including the first FF D8.
[[nodiscard]] bool findStartOfImage(StreamReader& reader);

// Consumes stray bytes, fill bytes and the next marker. Any code counts, a stuffed zero too.
[[nodiscard]] bool readMarker(StreamReader& reader, Marker& marker, const WalkLog& log = {});

// Consumes a length field and gives the size of the data behind it.
[[nodiscard]] bool readSegmentSize(StreamReader& reader, uint32_t& size, const SkipLog& log = {});

// Consumes a segment, from its length field on.
[[nodiscard]] bool skipSegment(StreamReader& reader, const SkipLog& log = {});

// Calls `handle(marker)`, with the reader just behind the marker, until it is done or fails.
template <typename Handler>
Status walkMarkers(StreamReader& reader, const WalkLog& log, Handler&& handle) {
  Marker marker{};
  while (readMarker(reader, marker, log)) {
    const WalkStep step = handle(marker);
    if (step != WalkStep::Next) return step == WalkStep::Done ? Status::Ok : Status::Error;
  }
  return Status::Error;
}

}  // namespace nalvo
