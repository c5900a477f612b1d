// The size of a JPEG in memory, with a log line that says where a damaged one ends.
#include "core/log.h"
#include "core/marker_walker.h"
#include "core/probe/probe.h"

using namespace nalvo;

namespace {

// Finds the width and height of a JPEG held in memory by walking its markers up to the scan, and
// logs the position reached where the data ends early. readResolution wraps the bytes in an
// IOHandle, and its handler decides for each marker whether to pass a segment, read the frame or
// stop. The caller's width and height are written at the frame, before the scan is met, so a call
// can still fail after filling them.
constexpr const char* kFunction = "DRUVJ_GetJPEGResolution";
constexpr int32_t kUsualFrameSize = 17;  // with three components, and the length field

WalkStep endsEarly(const StreamReader& reader, int site) {
  return kJpegLog.failPrinting(WalkStep::Failed, "[%s:%d, buffSize : %d, currIndex : %d]",
                               kFunction, site, reader.sourceSize,
                               static_cast<int>(reader.position()));
}

// Running out of data gives endSite, whether in the length field or in the body; a length that
// readSegmentSize refuses gives lengthSite.
WalkStep passSegment(StreamReader& reader, int endSite, int lengthSite) {
  uint32_t size = 0;
  if (!reader.fill(kLengthFieldSize)) return endsEarly(reader, endSite);
  if (!readSegmentSize(reader, size, {.function = kFunction, .badLength = lengthSite})) {
    return WalkStep::Failed;
  }
  return reader.skip(size) ? WalkStep::Next : endsEarly(reader, endSite);
}

WalkStep readFrame(StreamReader& reader, uint32_t& width, uint32_t& height) {
  // 17 is 2 for the length, 6 for the frame's fields and 3 for each of three components. Nothing
  // is consumed yet, so passSegment can still read the length itself.
  if (!reader.fill(kUsualFrameSize)) return endsEarly(reader, 20685);
  const uint8_t* fields = reader.data() + kLengthFieldSize;
  const int precision = fields[0];
  const uint32_t frameHeight = loadBe16(fields + 1), frameWidth = loadBe16(fields + 3);
  // The fields were copied out above because this moves the reader. A segment cut short is
  // therefore reported ahead of a wrong precision.
  if (passSegment(reader, 20685, 20693) == WalkStep::Failed) return WalkStep::Failed;
  if (precision != 8) {
    return kJpegLog.failPrinting(WalkStep::Failed, "[%s:%d, %d]", kFunction, 20701, precision);
  }
  width = frameWidth;
  height = frameHeight;
  return WalkStep::Next;
}

Status readResolution(const uint8_t* jpeg, int32_t length, uint32_t* width, uint32_t* height) {
  if (!jpeg || length < 1 || !width || !height) {
    return kJpegLog.fail(Status::Error, kFunction, 20632);
  }
  IOHandle io{};
  io.kind = NALVO_IO_MEMORY;
  io.source = const_cast<uint8_t*>(jpeg);
  io.size = length;
  ScopedReader reader;
  if (!reader.open(io) || !reader.fill(2) || !reader.startsWith("\xFF\xD8")) {
    return kJpegLog.fail(Status::Error, kFunction, 20638);
  }

  bool haveSize = false;
  WalkStep lastStep = WalkStep::Next;
  const auto handle = [&](Marker marker) {
    if (marker == Marker::Sos) return haveSize ? WalkStep::Done : WalkStep::Failed;
    if (isTableMarker(marker)) return passSegment(reader, 20663, 20671);
    if (isAncillaryMarker(marker)) return passSegment(reader, 20721, 20729);
    if (!isFrameMarker(marker)) return WalkStep::Next;
    haveSize = true;
    return readFrame(reader, *width, *height);
  };
  // walkMarkers returns only a Status, so lastStep keeps what the handler last answered. If that
  // is still Next, the handler did not end the walk, and the line below logs where it stopped.
  const Status status =
      walkMarkers(reader, {}, [&](Marker marker) { return lastStep = handle(marker); });
  if (lastStep == WalkStep::Next) endsEarly(reader, 20647);
  return status;
}

}  // namespace

int DRUVJ_GetJPEGResolution(const uint8_t* jpeg, int32_t length, uint32_t* width,
                            uint32_t* height) {
  return static_cast<int>(readResolution(jpeg, length, width, height));
}
