// The frame header (SOF) and the scan header (SOS).
#include <algorithm>
#include <span>

#include "jpeg/setup/segments.h"

namespace nalvo::jpeg {
namespace {

constexpr int32_t kFixedFrameHeaderSize = 8;
constexpr int32_t kFrameComponentSize = 3;
constexpr uint32_t kFixedScanHeaderSize = 6;
constexpr int32_t kScanComponentSize = 2;
constexpr int kSamplePrecision = 8;
constexpr int32_t kEndMarkerSize = 2;

struct FrameSites {
  int secondFrame, truncated, precision, size, length, truncatedComponent, sampling;
};

constexpr FrameSites kSequentialSites = {20416, 20422, 20432, 20453, 20460, 20491, 20510};
constexpr FrameSites kProgressiveSites = {20719, 20777, 20788, 20806, 20813, 20838, 20857};

constexpr bool isSamplingFactor(uint32_t factor) {
  return factor >= 1 && factor <= kMaxSamplingFactor;
}

bool parseFrameComponent(StreamReader& reader, ComponentInfo& component, const FrameSites& sites) {
  if (!reader.fill(kFrameComponentSize)) return parseFailure(sites.truncatedComponent);
  component.id = reader.takeByte();
  const uint8_t factors = reader.takeByte();
  component.h = factors >> 4;
  component.v = factors & 0xF;
  component.quantTableNumber = reader.takeByte();
  if (!isSamplingFactor(component.h) || !isSamplingFactor(component.v)) {
    return kJpegLog.failPrinting(false, "[%s:%d, h : %d, v : %d]", kParserName, sites.sampling,
                                 factors >> 4, factors & 0xF);
  }
  return component.quantTableNumber < kTableSlots;
}

bool parseScanComponent(StreamReader& reader, const Frame& frame, Scan& scan) {
  const uint8_t id = reader.takeByte();
  const uint8_t tableNumbers = reader.takeByte();

  const std::span known(frame.components.data(), frame.componentCount);
  const auto named = std::find_if(known.begin(), known.end(),
                                  [id](const ComponentInfo& other) { return other.id == id; });
  if (named == known.end()) {
    return kJpegLog.failPrinting(false, "[%s:%d, compId : %d, id : %d, no : %d]", kParserName,
                                 20612, id, known.empty() ? 0 : known.back().id,
                                 static_cast<int>(known.size()));
  }

  ScanComponent component;
  component.index = static_cast<uint8_t>(named - known.begin());
  component.dcTableNumber = tableNumbers >> 4;
  component.acTableNumber = tableNumbers & 0xF;
  for (uint32_t earlier = 0; earlier < scan.componentCount; ++earlier) {
    if (scan.components[earlier].index == component.index) return parseFailure(20632);
  }
  scan.components[scan.componentCount++] = component;
  return component.dcTableNumber < kTableSlots && component.acTableNumber < kTableSlots;
}

// Called behind the length field and the component count, it reads as many bytes as the length
// counts: the rest of the header and three bytes after it. Where the first scan is that short, a
// source that ends without an end marker is taken to have the two bytes of one. A later scan that
// is cut short there is left out of a progressive image, as it always was.
bool holdsScanHeader(StreamReader& reader, int32_t length, bool isFirstScan) {
  if (reader.fill(length)) return true;
  if (!isFirstScan) return false;
  const uint8_t* last = reader.data() + reader.left - kEndMarkerSize;
  const bool endsWithMarker = reader.left >= kEndMarkerSize && last[0] == kMarkerPrefix &&
                              static_cast<Marker>(last[1]) == Marker::Eoi;
  return !endsWithMarker && reader.left + kEndMarkerSize >= length;
}

}  // namespace

bool parseFrameHeader(JpegInfo& jpeg, FrameKind kind) {
  const bool progressive = kind == FrameKind::Progressive;
  const FrameSites& sites = progressive ? kProgressiveSites : kSequentialSites;
  StreamReader& reader = *jpeg.reader;
  if (jpeg.frame.kind != FrameKind::None) return parseFailure(sites.secondFrame);

  // The scans of a progressive image are read in turns, and a stream cannot jump between them.
  const bool needsCopy = progressive && kindOf(*reader.io) == IOKind::Stream;
  if ((needsCopy && !bufferStreamSource(reader)) || !reader.fill(kFixedFrameHeaderSize)) {
    return parseFailure(sites.truncated);
  }

  Frame frame;
  const int length = reader.takeBe16();
  const int precision = reader.takeByte();
  frame.height = reader.takeBe16();
  frame.width = reader.takeBe16();
  const int count = reader.takeByte();
  frame.componentCount = count;
  if (precision != kSamplePrecision) return parseFailure(sites.precision, "val", precision);
  if (std::max(frame.width, frame.height) > kMaxImageSide ||
      frame.componentCount > kMaxComponents) {
    return parseFailure(sites.size);
  }
  if (length != kFixedFrameHeaderSize + kFrameComponentSize * count) {
    if (!progressive) return parseFailure(sites.length);
    return kJpegLog.failPrinting(false, "[%s:%d, length : %d, no : %d]", kParserName, sites.length,
                                 length, count);
  }

  for (ComponentInfo& component : std::span(frame.components.data(), frame.componentCount)) {
    if (!parseFrameComponent(reader, component, sites)) return false;
    frame.maxH = std::max(frame.maxH, component.h);
    frame.maxV = std::max(frame.maxV, component.v);
  }
  frame.kind = kind;
  jpeg.frame = frame;
  return true;
}

bool parseScanHeader(JpegInfo& jpeg, uint32_t length, uint32_t componentCount) {
  StreamReader& reader = *jpeg.reader;
  if (componentCount < 1 || componentCount > kMaxComponents ||
      length != kFixedScanHeaderSize + kScanComponentSize * componentCount) {
    return kJpegLog.failPrinting(false, "[%s:%d, length : %d, compInScan : %d]", kParserName, 20580,
                                 static_cast<int>(length), static_cast<int>(componentCount));
  }
  if (!holdsScanHeader(reader, static_cast<int32_t>(length), !jpeg.markers.scanSeen)) {
    return parseFailure(20586);
  }

  // The decoder's scan stays whole when this one is bad: a progressive decode goes on without it.
  Scan scan;
  while (scan.componentCount < componentCount) {
    if (!parseScanComponent(reader, jpeg.frame, scan)) return false;
  }
  const uint8_t* progression = reader.take(3);
  if (jpeg.frame.isProgressive()) {
    scan.spectralStart = progression[0];
    scan.spectralEnd = progression[1];
    scan.bitHigh = progression[2] >> 4;
    scan.bitLow = progression[2] & 0xF;
  } else {
    scan.spectralEnd = kBlockArea - 1;  // some encoders write nonsense into these fields
  }

  jpeg.scan = scan;
  if (!jpeg.markers.scanSeen) jpeg.frame.firstScanComponents = componentCount;
  jpeg.markers.scanSeen = true;
  return true;
}

}  // namespace nalvo::jpeg
