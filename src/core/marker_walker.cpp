// Finding markers and passing over segments.
#include "core/marker_walker.h"

#include <cstring>

#include "core/bytes.h"
#include "core/log.h"

namespace nalvo {
namespace {

bool failAt(const char* function, int site) {
  if (function && site != 0) kJpegLog.site(function, site);
  return false;
}

// How many of the `count` bytes at `data` are fill bytes before anything else. Long runs go a word
// at a time.
int32_t countFillBytes(const uint8_t* data, int32_t count) {
  constexpr int32_t kWord = sizeof(uint64_t);
  constexpr uint64_t kFillWord = ~uint64_t{0};
  int32_t fill = 0;
  while (count - fill >= kWord && loadUnaligned<uint64_t>(data + fill) == kFillWord) fill += kWord;
  while (fill < count && data[fill] == kMarkerPrefix) ++fill;
  return fill;
}

bool consumeThroughPrefix(StreamReader& reader, WalkStop& stop) {
  while (!stop.requested(reader) && reader.fill(1)) {
    const auto* prefix =
        static_cast<const uint8_t*>(std::memchr(reader.data(), kMarkerPrefix, reader.left));
    reader.take(prefix ? static_cast<int32_t>(prefix - reader.data()) + 1 : reader.left);
    if (prefix) return true;
  }
  return false;
}

}  // namespace

bool readMarker(StreamReader& reader, Marker& marker, const WalkLog& log, WalkStop* stop) {
  WalkStop never;
  WalkStop& asked = stop ? *stop : never;
  if (!consumeThroughPrefix(reader, asked)) {
    if (!asked.requested(reader)) failAt(log.function, log.beforePrefix);
    return false;
  }
  // A source of nothing but fill bytes is as endless as one without a prefix. The fill is passed
  // over a window at a time, so that the walk asks about a stop once a window, not once a byte.
  while (!asked.requested(reader) && reader.fill(1)) {
    const int32_t fill = countFillBytes(reader.data(), reader.left);
    const bool onlyFill = fill == reader.left;
    reader.take(fill);
    if (onlyFill) continue;
    marker = static_cast<Marker>(reader.takeByte());
    return true;
  }
  if (!asked.requested(reader)) failAt(log.function, log.afterPrefix);
  return false;
}

bool findStartOfImage(StreamReader& reader, const DecInfo* job) {
  const auto untilStart = [](Marker marker) {
    return marker == Marker::Soi ? WalkStep::Done : WalkStep::Next;
  };
  return walkMarkers(reader, {}, untilStart, job) == Status::Ok;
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
