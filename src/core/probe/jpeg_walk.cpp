// Quick walks over a JPEG's markers: to its first scan for the header, or to its end.
#include <algorithm>

#include "core/log.h"
#include "core/marker_walker.h"
#include "core/probe/probe.h"

namespace nalvo {
namespace {

// Collects what a JPEG's markers tell about it, without decoding a scan. walkToFirstScan gathers
// size, sampling, restart interval and profile position, while walkToEnd runs on to the EOI marker
// and reads only frames. Both fill an ImageInfo through the same small segment readers, which must
// leave the reader behind the segment they handled. walkSource opens an IOHandle, seeks to
// startOffset and runs either walk. The functions that take an IOHandle work on a local ImageInfo
// and copy it out on success, whereas those that take a StreamReader write straight into the
// caller's.
constexpr uint32_t kFrameFieldsSize = 6;  // precision, height, width, component count
constexpr uint32_t kComponentSize = 3;
constexpr uint32_t kMaxSampling = 4;
constexpr uint32_t kIccPrefixSize = 14;  // identifier, chunk number, chunk count

// Looks at the fields that begin a frame header, without consuming them.
bool peekFrameSize(StreamReader& reader, Marker marker, ImageInfo& found) {
  // Only a precision of 8 bits passes. The sizes below are stored before they are checked, so
  // `found` may hold refused ones and callers must go by the result.
  if (!reader.fill(kFrameFieldsSize) || reader.data()[0] != 8) return false;
  found.height = loadBe16(reader.data() + 1);
  found.width = loadBe16(reader.data() + 3);
  if (marker == Marker::Sof2) found.progressive = 1;
  return isAcceptedSide(found.width) && isAcceptedSide(found.height);
}

bool readFrameSize(StreamReader& reader, Marker marker, ImageInfo& found) {
  uint32_t size = 0;
  // The peek consumed nothing, so `size` still covers the whole body and the skip ends at the next
  // marker.
  return readSegmentSize(reader, size) && peekFrameSize(reader, marker, found) && reader.skip(size);
}

bool readFrameWithSampling(StreamReader& reader, Marker marker, ImageInfo& found) {
  uint32_t size = 0;
  if (!readSegmentSize(reader, size) || !peekFrameSize(reader, marker, found)) return false;
  found.componentCount = reader.take(kFrameFieldsSize)[kFrameFieldsSize - 1];
  // The body must be exactly the fields and the components: three components need 6 + 3 * 3 = 15
  // bytes. This is what lets the loop end precisely behind the segment without a final skip.
  if (size != kFrameFieldsSize + kComponentSize * found.componentCount) return false;
  for (uint32_t i = 0; i < found.componentCount; ++i) {
    if (!reader.fill(kComponentSize)) return false;
    // The second byte of a component packs both factors: 0x21 means 2 horizontally and 1
    // vertically. Each must lie between 1 and 4.
    const uint8_t factors = reader.take(kComponentSize)[1];
    const uint32_t horizontal = factors >> 4, vertical = factors & 0xF;
    if (std::min(horizontal, vertical) < 1 || std::max(horizontal, vertical) > kMaxSampling) {
      return false;
    }
    // These maxima only grow, so `found` has to arrive with zeros in them.
    found.maxHorizontalSampling = std::max(found.maxHorizontalSampling, horizontal);
    found.maxVerticalSampling = std::max(found.maxVerticalSampling, vertical);
  }
  return true;
}

bool readRestartInterval(StreamReader& reader, ImageInfo& found) {
  // The length counts its own two bytes, so 4 leaves exactly the two of the interval.
  if (!reader.fill(4) || reader.takeBe16() != 4) return false;
  found.restartInterval = reader.takeBe16();
  return true;
}

// Every APP2 segment counts as a profile, whatever its identifier.
bool readIccSegment(StreamReader& reader, ImageInfo& found) {
  uint32_t size = 0;
  if (!readSegmentSize(reader, size)) return false;
  // `size` leaves out the length field. A body of exactly 14 bytes passes and gives a profile of
  // length 0.
  if (size < kIccPrefixSize) {
    return kJpegLog.failPrinting(false, "[%s:%d, length : %d]", "DRUVJ_SimpleParser", 18061, size);
  }
  found.hasIccProfile = 1;
  found.iccLength = size - kIccPrefixSize;
  // The reader stands at the start of the body here, so this must come before the skip. With the
  // body at 100 and a size of 114, the profile starts at 114 and has 100 bytes. A later APP2
  // segment overwrites these values.
  found.iccOffset = static_cast<uint32_t>(reader.position() + kIccPrefixSize);
  return reader.skip(size);
}

WalkStep skipIfSegment(StreamReader& reader, Marker marker) {
  // Markers of neither group consume nothing and let the walk go on; for the others, a failed skip
  // ends it.
  return nextIf(!(isTableMarker(marker) || isAncillaryMarker(marker)) || skipSegment(reader));
}

Status walkToFirstScan(StreamReader& reader, ImageInfo& found, const DecInfo* job) {
  if (!findStartOfImage(reader, job)) return Status::Error;
  const auto readHeader = [&](Marker marker) {
    switch (marker) {
      case Marker::Sof0:
      case Marker::Sof1:
        return nextIf(readFrameWithSampling(reader, marker, found));
      case Marker::Sof2:
        // Progressive frames get only their size read, so the component count and the sampling
        // maxima keep the values they came with.
        return nextIf(readFrameSize(reader, marker, found));
      case Marker::Dri:
        return nextIf(readRestartInterval(reader, found));
      case Marker::App2:
        // Handled by its own case, so that the default does not merely skip the profile.
        return nextIf(readIccSegment(reader, found));
      case Marker::Sos:  // Without a size, the frame was of a kind that we don't decode.
        return found.width != 0 ? WalkStep::Done : WalkStep::Failed;
      default:
        return skipIfSegment(reader, marker);
    }
  };
  return walkMarkers(reader, {}, readHeader, job);
}

Status walkToEnd(StreamReader& reader, ImageInfo& found, const DecInfo* job) {
  if (!findStartOfImage(reader, job)) return Status::Error;
  const auto readFrames = [&](Marker marker) {
    if (marker == Marker::Eoi) return WalkStep::Done;
    // Accepts every kind of frame marker, unlike walkToFirstScan, which reads three. If there are
    // several frames, the size of the last one stays.
    return isFrameMarker(marker) ? nextIf(readFrameSize(reader, marker, found))
                                 : skipIfSegment(reader, marker);
  };
  return walkMarkers(reader, {}, readFrames, job);
}

// Pairs a walk with the function name and the sites that walkSource logs for its three ways to
// fail: opening, seeking and walking.
struct SourceWalk {
  Status (*walk)(StreamReader&, ImageInfo&, const DecInfo* job);
  const char* function;
  int noWindowSite, seekSite, walkSite;
};

// Returns the source offset at which the walk ended, or 0 on failure.
uint32_t walkSource(const SourceWalk& kind, IOHandle& io, ImageInfo& found,
                    const DecInfo* job = nullptr) {
  ScopedReader reader;
  if (!reader.open(io)) return kJpegLog.fail(0, kind.function, kind.noWindowSite);
  if (!reader.seek(found.startOffset)) return kJpegLog.fail(0, kind.function, kind.seekSite);
  if (kind.walk(reader, found, job) != Status::Ok)
    return kJpegLog.fail(0, kind.function, kind.walkSite);
  return static_cast<uint32_t>(reader.position());
}

// An ImageInfo with only what the caller supplies, so that a failed walk changes nothing.
ImageInfo inputsOf(const ImageInfo& info) {
  // The zeros matter: walkToFirstScan takes a width of 0 at the scan to mean that no frame was
  // read, and the sampling maxima build up from 0.
  ImageInfo inputs{};
  inputs.sourceSize = info.sourceSize;
  inputs.valid = info.valid;
  inputs.startOffset = info.startOffset;
  return inputs;
}

}  // namespace

// `found` is not cleared here, so it should come zeroed: a width left in it would pass for a
// frame's at the scan.
Status DRUVJ_SimpleParser(StreamReader* reader, int32_t mode, ImageInfo* found) {
  return reader && found && isWalkMode(mode) ? walkToFirstScan(*reader, *found, nullptr)
                                             : Status::Error;
}

uint32_t DRUVJ_EOIParser(StreamReader* reader, int32_t mode, ImageInfo* found) {
  const bool reachedEnd =
      reader && found && isWalkMode(mode) && walkToEnd(*reader, *found, nullptr) == Status::Ok;
  return reachedEnd ? static_cast<uint32_t>(reader->position())
                    : static_cast<uint32_t>(Status::Error);
}

int readJpegHeader(IOHandle& io, ImageInfo& info, const DecInfo* job) {
  ImageInfo found = inputsOf(info);
  if (walkSource({walkToFirstScan, "DRUVJ_GetHInfo", 453, 459, 466}, io, found, job) == 0) return 0;
  info = found;
  return 1;
}

NALVO_EXPORT int DRUVJ_GetHInfo(IOHandle* io, ImageInfo* info) {
  return io && info ? readJpegHeader(*io, *info, nullptr) : 0;
}

NALVO_EXPORT uint32_t DRUVJ_GetEOIOffset(IOHandle* io, ImageInfo* info) {
  if (!io || !info) return 0;
  ImageInfo found = inputsOf(*info);
  const uint32_t end = walkSource({walkToEnd, "DRUVJ_GetEOIOffset", 503, 509, 517}, *io, found);
  if (end == 0) return 0;
  // Only the size and the progressive flag go back; unlike readJpegHeader, this leaves the
  // caller's other fields as they were.
  info->width = found.width;
  info->height = found.height;
  info->progressive = found.progressive;
  return end;
}

NALVO_EXPORT int DRUVJ_GetThumbInfo(IOHandle* /*io*/, ImageInfo* /*info*/) { return 1; }

}  // namespace nalvo
