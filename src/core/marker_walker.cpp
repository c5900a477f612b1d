// Finding markers and passing over segments.
#include "core/marker_walker.h"

#include <cstring>

#include "core/log.h"

namespace nalvo {
namespace {

bool failAt(const char* function, int site) {
  if (function && site != 0) kJpegLog.site(function, site);
  return false;
}

bool consumeThroughPrefix(StreamReader& reader) {
  while (reader.fill(1)) {
    const auto* prefix =
        static_cast<const uint8_t*>(std::memchr(reader.data(), kMarkerPrefix, reader.left));
    reader.take(prefix ? static_cast<int32_t>(prefix - reader.data()) + 1 : reader.left);
    if (prefix) return true;
  }
  return false;
}

}  // namespace

bool readMarker(StreamReader& reader, Marker& marker, const WalkLog& log) {
  if (!consumeThroughPrefix(reader)) return failAt(log.function, log.beforePrefix);
  while (reader.fill(1)) {
    const uint8_t code = reader.takeByte();
    if (code == kMarkerPrefix) continue;
    marker = static_cast<Marker>(code);
    return true;
  }
  return failAt(log.function, log.afterPrefix);
}

bool findStartOfImage(StreamReader& reader) {
  const auto untilStart = [](Marker marker) {
    return marker == Marker::Soi ? WalkStep::Done : WalkStep::Next;
  };
  return walkMarkers(reader, {}, untilStart) == Status::Ok;
}

bool readSegmentSize(StreamReader& reader, uint32_t& size, const SkipLog& log) {
  if (!reader.fill(kLengthFieldSize)) return failAt(log.function, log.noLength);
  const int length = reader.takeBe16();
  if (length < kLengthFieldSize) {
    if (log.badLength != 0) {
      kJpegLog.print("[%s:%d, length : %d]", log.function, log.badLength, length);
    }
    return false;
  }
  size = length - kLengthFieldSize;
  return true;
}

bool skipSegment(StreamReader& reader, const SkipLog& log) {
  uint32_t size = 0;
  return readSegmentSize(reader, size, log) &&
         (reader.skip(size) || failAt(log.function, log.truncated));
}

}  // namespace nalvo
