// The bytes of each marker segment.
#include "jpeg/encode/markers/segments.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/bytes.h"
#include "core/marker_walker.h"
#include "jpeg/encode/entropy/bit_writer.h"
#include "jpeg/encode/entropy/huffman_tables.h"
#include "jpeg/encode/markers/exif_writer.h"
#include "jpeg/encode/state/log.h"
#include "jpeg/encode/state/tracked_memory.h"

namespace nalvo::encode {
namespace {

using namespace std::string_view_literals;

constexpr size_t kLongestPayload = 0xFFFF - kLengthFieldSize;
constexpr uint8_t kSamplePrecision = 8;

uint16_t withPrefix(Marker marker) { return kMarkerPrefix << 8 | static_cast<uint8_t>(marker); }

bool writeSegmentHead(JEInfo& encoder, Marker marker, size_t payloadBytes) {
  return __ruv_jpeg_enc_write_4bytes(&encoder, withPrefix(marker),
                                     static_cast<uint16_t>(kLengthFieldSize + payloadBytes));
}

// Collects the payload of a short segment, which then knows its length.
class Segment {
 public:
  explicit Segment(Marker marker) : marker_(marker) {}

  Segment& byte(uint32_t value) {
    payload_[size_++] = static_cast<uint8_t>(value);
    return *this;
  }
  Segment& nibbles(uint32_t high, uint32_t low) { return byte(high << 4 | low); }
  Segment& word(uint32_t value) { return byte(value >> 8).byte(value); }

  template <typename Range>
  Segment& bytes(const Range& values) {
    for (const uint8_t value : values) byte(value);
    return *this;
  }

  bool writeTo(JEInfo& encoder) const {
    return writeSegmentHead(encoder, marker_, size_) &&
           encoder.output.write(payload_.data(), size_);
  }

 private:
  Marker marker_;
  size_t size_ = 0;
  std::array<uint8_t, sizeof(HuffmanCodeList)> payload_;  // a full DHT is the longest
};

bool writeMarker(JEInfo& encoder, Marker marker) {
  return __ruv_jpeg_enc_write_2bytes(&encoder, withPrefix(marker));
}

enum ColorTransform : uint8_t { kNoTransform = 0, kYCbCrTransform = 1 };

bool writeColorTransform(JEInfo& encoder, ColorTransform transform) {
  constexpr uint16_t kVersion = 0x0100;
  Segment segment(Marker::App14);
  return segment.bytes("Adobe"sv).word(kVersion).word(0).word(0).byte(transform).writeTo(encoder);
}

bool writeFrame(JEInfo& encoder, Marker marker) {
  const auto components = encoder.frame.components();
  for (uint8_t number = 0; number < kQuantTableCount; ++number) {
    if (std::ranges::count(components, number, &EncComponent::quantTable) > 0) {
      __ruv_jpeg_enc_write_dqt_marker(&encoder, number);
    }
  }
  return __ruv_jpeg_enc_write_sof_marker(&encoder, withPrefix(marker));
}

void announceRestartInterval(JEInfo& encoder) {
  EncRestartState& restart = encoder.restart;
  if (std::exchange(restart.announcedInterval, restart.interval) == restart.interval) return;
  Segment(Marker::Dri).word(restart.interval).writeTo(encoder);
  restart.intervalOffset = encoder.output.total + encoder.output.used - 2;
}

bool endStream(JEInfo& encoder, bool isLastPart) {
  EncDest& output = encoder.output;
  if (!encoder.gathersStatistics) {
    __ruv_jpeg_enc_finish_compression(&encoder);
    if (isLastPart) writeMarker(encoder, Marker::Eoi);
    output.finish();
  }
  if (output.kind != DestKind::Memory) {
    __ruv_enc_fake_free(&encoder, std::exchange(output.buffer, nullptr));
    output.capacity = output.used = 0;
  }
  return output.ok();
}

}  // namespace

int writeStreamStart(JEInfo& encoder) {
  return writeMarker(encoder, Marker::Soi) && __ruv_jpeg_enc_write_app0_marker(&encoder);
}

int __ruv_jpeg_enc_make_header(JEInfo* encoder) {
  return writeStreamStart(*encoder) && __ruv_jpeg_enc_write_app1_marker(encoder) &&
         writeFrame(*encoder, Marker::Sof0) && njpeg_wirte_scan_header(encoder);
}

int njpeg_write_frame_header(JEInfo* encoder) { return writeFrame(*encoder, Marker::Sof2); }

int njpeg_wirte_scan_header(JEInfo* encoder) {
  const EncScanEntry& scan = encoder->scan.entry;
  for (const uint32_t index : scan.components()) {
    const EncComponent& component = encoder->frame.componentSlots[index];
    if (scan.usesDcTable()) {
      __ruv_jpeg_enc_write_dht_marker(encoder, component.dcTable, TableClass::Dc);
    }
    if (scan.usesAcTable()) {
      __ruv_jpeg_enc_write_dht_marker(encoder, component.acTable, TableClass::Ac);
    }
  }
  announceRestartInterval(*encoder);
  return __ruv_jpeg_enc_write_sos_marker(encoder);
}

int __ruv_jpeg_enc_make_end_mark(JEInfo* encoder) {
  return endStream(*encoder, /*isLastPart=*/true);
}

int __ruv_jpeg_enc_make_without_end_mark(JEInfo* encoder) {
  return endStream(*encoder, /*isLastPart=*/false);
}

int __ruv_jpeg_enc_write_2bytes(JEInfo* encoder, uint16_t value) {
  uint8_t bytes[2];
  storeBe16(bytes, value);
  return encoder->output.write(bytes, sizeof bytes);
}

int __ruv_jpeg_enc_write_4bytes(JEInfo* encoder, uint16_t first, uint16_t second) {
  return __ruv_jpeg_enc_write_2bytes(encoder, first) &&
         __ruv_jpeg_enc_write_2bytes(encoder, second);
}

int __ruv_jpeg_enc_write_app0_marker(JEInfo* encoder) {
  constexpr uint16_t kVersion = 0x0101;
  constexpr uint8_t kPerCentimetre = 2;
  constexpr uint16_t kDensity = 59;
  Segment segment(Marker::App0);
  segment.bytes("JFIF\0"sv).word(kVersion).byte(kPerCentimetre).word(kDensity).word(kDensity);
  return segment.byte(0).byte(0).writeTo(*encoder);  // no thumbnail
}

int __ruv_jpeg_enc_write_app1_marker(JEInfo* encoder) {
  static constexpr uint8_t kIdentifier[] = {'E', 'x', 'i', 'f', 0, 0};
  constexpr size_t kRoom = kLongestPayload - sizeof kIdentifier;
  EncDest& output = encoder->output;
  if (encoder->exif == nullptr) return output.ok();

  ExifInfo exif = *encoder->exif;
  EmbeddedThumb& thumbnail = exif.thumbnail;
  const bool lacksData = thumbnail.length > 0 && thumbnail.data == nullptr;
  if (!thumbnail.found || lacksData || exifBodySize(exif) + thumbnail.length > kRoom) {
    thumbnail = {};
  }
  const size_t bodySize = exifBodySize(exif);
  if (bodySize > kRoom) {
    kEncodeLog.site("__ruv_jpeg_enc_write_app1_marker", 2913);
    return output.fail(NALVO_ENCODE_BAD_ARGUMENT);
  }
  writeSegmentHead(*encoder, Marker::App1, sizeof kIdentifier + bodySize + thumbnail.length);
  output.write(kIdentifier, sizeof kIdentifier);
  if (output.ensureRoom(bodySize)) output.used += __ruv_CreateExif(output.position(), &exif);
  return output.write(thumbnail.data, thumbnail.length);
}

int __ruv_jpeg_enc_write_app14_marker(JEInfo* encoder) {
  return writeColorTransform(*encoder, kYCbCrTransform);
}

int __ruv_jpeg_enc_write_app14_marker_II(JEInfo* encoder) {
  return writeColorTransform(*encoder, kNoTransform);
}

int __ruv_jpeg_enc_write_appn_marker(JEInfo* encoder) { return encoder->output.ok(); }

int __ruv_jpeg_enc_write_com_marker(JEInfo* encoder) {
  return Segment(Marker::Com).bytes("Written by the Nalvo image codec 1.0"sv).writeTo(*encoder);
}

int __ruv_jpeg_enc_write_dqt_marker(JEInfo* encoder, uint32_t number) {
  if (number >= kQuantTableCount) return 0;
  EncQuantTable& table = encoder->tables.quant[number];
  if (std::exchange(table.sent, true)) return encoder->output.ok();
  Segment segment(Marker::Dqt);
  segment.nibbles(0, number);  // values of one byte
  for (const uint8_t position : jpeg::kNaturalOrder) segment.byte(table.values[position]);
  return segment.writeTo(*encoder);
}

int __ruv_jpeg_enc_write_dht_marker(JEInfo* encoder, uint32_t number, TableClass tableClass) {
  if (number >= kHuffmanTableCount) return 0;
  EncHuffSpec& spec = encoder->tables.specs.of(tableClass == TableClass::Dc)[number];
  if (std::exchange(spec.sent, true)) return encoder->output.ok();
  return Segment(Marker::Dht)
      .nibbles(static_cast<uint32_t>(tableClass), number)
      .bytes(std::span(spec.list.bits).subspan(1))
      .bytes(std::span(spec.list.values).first(symbolCount(spec.list)))
      .writeTo(*encoder);
}

int __ruv_jpeg_enc_write_sof_marker(JEInfo* encoder, uint16_t marker) {
  EncFrame& frame = encoder->frame;
  Segment segment(static_cast<Marker>(marker & 0xFF));
  segment.byte(kSamplePrecision).word(frame.announcedHeight).word(frame.width);
  segment.byte(frame.componentCount);
  for (const EncComponent& component : frame.components()) {
    segment.byte(component.id).nibbles(component.h, component.v).byte(component.quantTable);
  }
  return segment.writeTo(*encoder);
}

int __ruv_jpeg_enc_write_sos_marker(JEInfo* encoder) {
  const EncScanEntry& scan = encoder->scan.entry;
  Segment segment(Marker::Sos);
  segment.byte(scan.componentCount);
  for (const uint32_t index : scan.components()) {
    const EncComponent& component = encoder->frame.componentSlots[index];
    segment.byte(component.id);
    segment.nibbles(scan.usesDcTable() ? component.dcTable : 0,
                    scan.usesAcTable() ? component.acTable : 0);
  }
  segment.byte(scan.firstTerm).byte(scan.lastTerm).nibbles(scan.previousBit, scan.lowestBit);
  return segment.writeTo(*encoder);
}

}  // namespace nalvo::encode
