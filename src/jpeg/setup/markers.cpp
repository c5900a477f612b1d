// The marker grammar of a JPEG header, and the colour space that its segments imply.
#include "jpeg/setup/markers.h"

#include <utility>

#include "jpeg/setup/segments.h"

namespace nalvo::jpeg {
namespace {

bool parseAncillarySegment(JpegInfo& jpeg, Marker marker) {
  constexpr int32_t kAdobeHeaderSize = 12;  // the last byte is the transform
  StreamReader& reader = *jpeg.reader;
  uint32_t size = 0;
  if (!readSegmentSize(reader, size, {kParserName, 20886, 20895})) return false;

  if (marker == Marker::App0) jpeg.markers.app0Seen = true;
  if (marker == Marker::App14 && size >= kAdobeHeaderSize) {
    if (!reader.fill(kAdobeHeaderSize)) {
      return parseFailure(20909, "length", static_cast<int>(size));
    }
    if (reader.startsWith("Adobe")) {
      jpeg.markers.adobeSeen = true;
      jpeg.markers.adobeTransform = reader.data()[kAdobeHeaderSize - 1];
    }
  }
  return reader.skip(size) || parseFailure(21117);
}

WalkStep parseStartOfScan(JpegInfo& jpeg) {
  StreamReader& reader = *jpeg.reader;
  if (jpeg.frame.kind == FrameKind::None) return nextIf(parseFailure(20709));
  if (!reader.fill(3)) return nextIf(parseFailure(20550));
  const uint32_t length = reader.takeBe16();
  const uint32_t componentCount = reader.takeByte();

  // The first decoder of a split image reads that scan; the second is looking for the other one.
  if (componentCount == 1 && jpeg.job->jpeg.secondDecoder) return WalkStep::Next;
  return parseScanHeader(jpeg, length, componentCount) ? WalkStep::Done : WalkStep::Failed;
}

WalkStep parseSegment(JpegInfo& jpeg, Marker marker) {
  switch (marker) {
    case Marker::Sof0:
    case Marker::Sof1:
      return nextIf(parseFrameHeader(jpeg, FrameKind::Sequential));
    case Marker::Sof2:
      return nextIf(parseFrameHeader(jpeg, FrameKind::Progressive));
    case Marker::Dht:
      return nextIf(parseHuffmanTables(jpeg));
    case Marker::Dqt:
      return nextIf(parseQuantTables(jpeg));
    case Marker::Dri:
      return nextIf(parseRestartInterval(jpeg));
    case Marker::Sos:
      return parseStartOfScan(jpeg);
    case Marker::Eoi:
      return nextIf(jpeg.frame.kind == FrameKind::None);
    default:
      // Whatever else follows an FF, in entropy-coded data too, has no segment that we know.
      return nextIf(!isAncillaryMarker(marker) || parseAncillarySegment(jpeg, marker));
  }
}

ColorSpace threeComponentColorSpace(const JpegInfo& jpeg) {
  if (jpeg.markers.app0Seen) return ColorSpace::YCbCr;
  const auto& components = jpeg.frame.components;
  const bool isRgb = jpeg.markers.adobeSeen ? jpeg.markers.adobeTransform == 0
                                            : components[0].id == 'R' && components[1].id == 'G' &&
                                                  components[2].id == 'B';
  return isRgb ? ColorSpace::Rgb : ColorSpace::YCbCr;
}

// The profile of such an image describes inks, not the RGB that the decoder delivers.
void dropIccRecord(DecAttachments& attached) {
  if (std::exchange(attached.hasIccRecord, 0)) {
    NALVODRUV_OsFree(std::exchange(attached.iccRecord, nullptr));
  }
}

bool chooseColorSpace(JpegInfo& jpeg) {
  ColorSpace& colorSpace = jpeg.frame.colorSpace;
  switch (jpeg.frame.componentCount) {
    case 1:
      colorSpace = ColorSpace::Gray;
      return true;
    case 3:
      colorSpace = threeComponentColorSpace(jpeg);
      return true;
    case 4:
      // Without an Adobe marker it stays unknown, which the output stage refuses.
      if (!jpeg.markers.adobeSeen) return true;
      colorSpace = jpeg.markers.adobeTransform == 0 ? ColorSpace::Cmyk : ColorSpace::Ycck;
      dropIccRecord(jpeg.job->attached);
      return true;
    default:
      return false;
  }
}

// The site of what is wrong with the header, or 0.
int findHeaderFault(JpegInfo& jpeg) {
  if (!jpeg.reader || !jpeg.job) return 19852;
  jpeg.markers = {};
  if (kindOf(*jpeg.reader->io) != IOKind::OwnedMemory && findStartOfImage(*jpeg.reader, jpeg.job)) {
    jpeg.job->imageType = NALVO_IMAGE_JPEG;
  }
  // A second decoder passes over the first scan, and any data end that it meets lies after it.
  Status status = Status::Ok;
  if (jpeg.job->jpeg.secondDecoder) {
    parseMarkersAfterScan(jpeg, status);
  } else {
    DRUVJ_ParseNextMarker(&jpeg, &status);
  }
  if (status != Status::Ok) return 19891;
  if (!chooseColorSpace(jpeg)) return 19963;
  if (!jpeg.markers.dhtSeen) return 19982;
  return jpeg.markers.dqtSeen ? 0 : 20000;
}

// A marker that lies beyond `dataEnd` ends the walk as the end of the data does.
int32_t parseMarkers(JpegInfo* jpeg, Status* status, const WalkLog& endOfData,
                     int64_t dataEnd = INT64_MAX) {
  if (!status) return 0;
  *status = Status::Error;
  if (!jpeg || !jpeg->reader || !jpeg->job) return 0;
  Marker last{};
  const auto parseNext = [&](Marker marker) {
    if (jpeg->reader->position() > dataEnd) return WalkStep::Failed;
    last = marker;
    return parseSegment(*jpeg, marker);
  };
  *status = walkMarkers(*jpeg->reader, endOfData, parseNext, jpeg->job);
  return static_cast<int32_t>(last);
}

}  // namespace

int32_t DRUVJ_ParseNextMarker(JpegInfo* jpeg, Status* status) {
  return parseMarkers(jpeg, status, {kParserName, 20103, 20113});
}

int32_t parseMarkersAfterScan(JpegInfo& jpeg, Status& status) {
  return parseMarkers(&jpeg, &status, {}, jpeg.progressive.dataEnd);
}

Status DRUVJ_ParseHeader(JpegInfo* jpeg) {
  if (!jpeg) return Status::Error;
  const int site = findHeaderFault(*jpeg);
  if (site == 0) return Status::Ok;
  DRUVJ_DeleteDecoderInfo(jpeg);
  return kJpegStatLog.fail(Status::Error, "DRUVJ_ParseHeader", site);
}

}  // namespace nalvo::jpeg
