// Recognising a source by its first bytes, and the probes that need only a fixed header.
#include "core/probe/probe.h"

#include <optional>

#include "core/dec_info.h"
#include "core/log.h"

namespace nalvo {
namespace {

// Tells a source's format from its first 8 bytes, then reads its size from the header or hands
// over to the GIF or JPEG walk. DRUV_GetImageType only peeks, so the probe chosen by it begins at
// the image's first byte. DRUV_Parse and DRUV_ParseJPEGOffset share the body of parse, and a
// ParseRules constant carries their differences. BMP, PNG and WBMP sizes go into the job unchecked
// against the limits on sides, which is left to callers such as NALVODRUV_Parser.
constexpr uint8_t kBmpCoreHeaderSize = 12;
constexpr uint8_t kBmpInfoHeaderSize = 40;
constexpr uint8_t kWbmpMoreBit = 0x80;
constexpr int kMostWbmpSizeBytes = 17;  // for the width and the height together

// What tells DRUV_Parse from its twin.
struct ParseRules {
  const char* function;
  int badBmpHeaderSite;
  bool (*acceptsBmpHeader)(uint8_t size);
  bool notesIccProfile;
};

// A header size of 108 or 52 passes these rules but not the ones below. The core header's 12 never
// reaches either, as probeBmp handles it first.
constexpr ParseRules kUsualRules{"DRUV_Parse", 585,
                                 [](uint8_t size) { return size >= kBmpInfoHeaderSize; }, true};
constexpr ParseRules kOffsetRules{
    "DRUV_ParseJPEGOffset", 796,
    [](uint8_t size) { return size == kBmpInfoHeaderSize || (size >= 56 && size <= 64); }, false};

ImageType truncated() { return failWith(ErrorCode::BadData, ImageType::Unknown); }

// Unsigned, so that -2^31 becomes a size that the limits refuse.
uint32_t magnitude(uint32_t value) { return static_cast<int32_t>(value) < 0 ? 0 - value : value; }

ImageType probeBmp(DecInfo& job, StreamReader& reader, const ParseRules& rules) {
  constexpr int32_t kHeaderSizeAt = 14, kSidesAt = 18;
  // Asks for 26 bytes whatever the header, although a core header's two 16-bit sides end at byte
  // 22; a shorter source counts as truncated.
  if (!reader.fill(kSidesAt + 2 * sizeof(uint32_t))) return truncated();
  const uint8_t headerSize = reader.data()[kHeaderSizeAt];
  const uint8_t* sides = reader.data() + kSidesAt;
  if (headerSize == kBmpCoreHeaderSize) {
    job.imageWidth = loadLe16(sides);
    job.imageHeight = loadLe16(sides + sizeof(uint16_t));
  } else if (rules.acceptsBmpHeader(headerSize)) {
    // The sign is dropped: a stored height of -100 becomes 100.
    job.imageWidth = magnitude(loadLe32(sides));
    job.imageHeight = magnitude(loadLe32(sides + sizeof(uint32_t)));
  } else {
    return kJpegLog.fail(ImageType::Unknown, rules.function, rules.badBmpHeaderSite);
  }
  return ImageType::Bmp;
}

ImageType probePng(DecInfo& job, StreamReader& reader, ImageInfo& info) {
  constexpr int32_t kWidthAt = 16, kHeightAt = 20, kInterlaceAt = 28;
  // 29 bytes reach through the interlace byte, the last one needed. They are only peeked at.
  if (!reader.fill(kInterlaceAt + 1)) return truncated();
  const uint8_t* header = reader.data();
  job.imageWidth = loadBe32(header + kWidthAt);
  job.imageHeight = loadBe32(header + kHeightAt);
  info.progressive = header[kInterlaceAt];
  return ImageType::Png;
}

ImageType probeJpeg(DecInfo& job, ImageInfo& info, const ParseRules& rules) {
  // This opens a reader of its own on the job's source, so the one given to parse does not move.
  // Whatever makes it fail is recorded as BadData.
  if (!DRUVJ_GetHInfo(job.io, &info)) return truncated();
  job.imageWidth = info.width;
  job.imageHeight = info.height;
  if (rules.notesIccProfile) job.header.hasIccProfile = info.hasIccProfile;
  return ImageType::Jpeg;
}

ImageType parse(DecInfo* job, StreamReader* reader, ImageInfo* wanted, const ParseRules& rules) {
  if (!job) return failWith(ErrorCode::NullArgument, ImageType::Unknown);
  ImageInfo unwanted{};
  // With a null `wanted` the details go into a scratch object, so the probes need no null checks.
  ImageInfo& info = wanted ? *wanted : unwanted;
  // A null reader comes back as Unknown, so the cases that dereference it below are not reached.
  ImageType type = DRUV_GetImageType(job, reader);
  switch (type) {
    case ImageType::Gif:
      // Returns at once because `valid` holds the image count here, and the common ending would
      // overwrite it with 1.
      return __DRUV_ParserGIF(job, reader, &info, 0);
    case ImageType::Wbmp:
      info.valid = 1;
      return __DRUV_ParserWBMP(job, reader);
    case ImageType::Jpeg:
      // Without a wanted `info` the markers are not walked: the type is returned, and the job's
      // size stays as it was.
      if (wanted) type = probeJpeg(*job, info, rules);
      break;
    case ImageType::Png:
      type = probePng(*job, *reader, info);
      break;
    case ImageType::Bmp:
      type = probeBmp(*job, *reader, rules);
      break;
    default:
      break;
  }
  if (type != ImageType::Unknown) info.valid = 1;
  return type;
}

// Seven bits a byte, most significant first; the top bit says that more follow.
std::optional<uint32_t> readWbmpNumber(StreamReader& reader, int& bytesAllowed) {
  uint64_t value = 0;
  // The allowance is passed by reference, so the width's bytes leave fewer for the height.
  while (bytesAllowed-- > 0) {
    if (!reader.fill(1)) return failWith(ErrorCode::BadData, std::nullopt);
    const uint8_t byte = reader.takeByte();
    // 0x81 0x00 reads as 1, then 1 * 128 + 0 = 128.
    value = value << 7 | (byte & ~kWbmpMoreBit);
    // Checked after every byte, so the 64-bit value cannot lose bits in the next shift. Too large
    // a number or a spent allowance gives nullopt without an error code, unlike data that runs
    // out.
    if (value > UINT32_MAX) break;
    if (!(byte & kWbmpMoreBit)) return static_cast<uint32_t>(value);
  }
  return std::nullopt;
}

}  // namespace

ImageType DRUV_GetImageType(DecInfo* /*job*/, StreamReader* reader) {
  if (!reader || !reader->fill(kSignatureSize)) return truncated();
  // WBMP has no signature of its own, only a zero type and a byte without the top bit. The
  // signatures below start with a non-zero byte, so this test cannot take their sources.
  if (reader->data()[0] == 0 && reader->data()[1] < kWbmpMoreBit) return ImageType::Wbmp;
  if (reader->startsWith("BM")) return ImageType::Bmp;
  if (reader->startsWith("GIF")) return ImageType::Gif;
  if (reader->startsWith("\x89PNG\r\n\x1A\n")) return ImageType::Png;
  if (reader->startsWith("\xFF\xD8")) return ImageType::Jpeg;
  return ImageType::Unknown;
}

ImageType DRUV_Parse(DecInfo* job, StreamReader* reader, ImageInfo* info) {
  return parse(job, reader, info, kUsualRules);
}

ImageType DRUV_ParseJPEGOffset(DecInfo* job, StreamReader* reader, ImageInfo* info) {
  return parse(job, reader, info, kOffsetRules);
}

ImageType __DRUV_ParserWBMP(DecInfo* job, StreamReader* reader) {
  // Four bytes are the least possible: two of header and one for each number.
  if (!job || !reader || !reader->fill(4)) return ImageType::Unknown;
  reader->take(2);  // the type and the fixed header
  int bytesAllowed = kMostWbmpSizeBytes;
  const auto width = readWbmpNumber(*reader, bytesAllowed);
  const auto height = width ? readWbmpNumber(*reader, bytesAllowed) : std::nullopt;
  // The job is written only once both numbers are read, so a failure leaves its old size.
  if (!height) return ImageType::Unknown;
  job->imageWidth = *width;
  job->imageHeight = *height;
  return ImageType::Wbmp;
}

}  // namespace nalvo
