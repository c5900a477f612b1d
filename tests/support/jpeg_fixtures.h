// JPEG files made by other programs, their reference decodes, and our own decode in one call.
#pragma once

#include <optional>
#include <string>

#include "core/marker_walker.h"
#include "nalvo/jpeg_decode.h"
#include "support/files.h"
#include "support/sources.h"

namespace nalvo::test {

// ---- Making files ----

// Gray (1 channel) or RGB (3) pixels through cjpeg with the given switches.
Bytes compressJpeg(ByteSpan pixels, uint32_t width, uint32_t height, uint32_t channels,
                   const std::string& switches = "");

// makeScene() through cjpeg, for example with "-sample 2x1 -restart 1", "-grayscale" or "-rgb".
Bytes makeJpeg(uint32_t width, uint32_t height, const std::string& switches = "");

// The same from random pixels, which hardly compress.
Bytes makeNoiseJpeg(uint32_t width, uint32_t height, const std::string& switches = "");

enum class FourComponents { Cmyk, Ycck, Ycck420 };
Bytes makeFourComponentJpeg(uint32_t width, uint32_t height, FourComponents kind);

// The same coefficients coded anew by jpegtran, for example with "-progressive" or "-restart 7B".
Bytes transcodeJpeg(ByteSpan jpeg, const std::string& switches);

// The same under a scan script, for example "0; 1 2;" or "0 1 2: 0 0 0 0; 0: 1 63 0 0; ...".
Bytes transcodeWithScans(ByteSpan jpeg, const std::string& script,
                         const std::string& switches = "");

// ---- Editing files ----

// The offset of the FF of the marker's occurrence number `index`. Throws when there is none.
size_t findMarker(ByteSpan jpeg, Marker marker, size_t index = 0);

// Inserts a segment, by default right behind the start marker.
Bytes withSegment(ByteSpan jpeg, Marker marker, ByteSpan data, size_t offset = 2);

Bytes withExifOrientation(ByteSpan jpeg, uint16_t orientation);

// The largest comment segment, whose payload a walk skips unread.
inline constexpr size_t kLargestSegment = 2 + 65535;

// The picture behind `count` of the largest comments, right after its start marker: a header that
// a walk takes many windows to cross.
Bytes behindComments(ByteSpan jpeg, size_t count);

// Where the marker of comment `index` lies in such a file.
constexpr size_t commentAt(size_t index) { return 2 + index * kLargestSegment; }

// ---- Decoding ----

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  Bytes pixels;
};

// From djpeg with the accurate transform and replicated chroma, reduced by `denominator`.
Picture referenceRgba(ByteSpan jpeg, uint32_t denominator = 1);
Picture referenceGray(ByteSpan jpeg, uint32_t denominator = 1);

// The exact size of width x height pixels of a color type.
size_t outputSize(uint32_t colorType, uint32_t width, uint32_t height);

struct JpegRequest {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t colorType = NALVO_COLOR_RGBA8888;
  uint32_t options = 0;
  int32_t sampleSize = 0;
  DecRegion region = {};
  SourceKind source = SourceKind::Memory;
  uint8_t background = 0xA5;  // what the buffer holds before the decode
};

// NALVODRUV_DecodeJPEG into a buffer of exactly the right size; nothing when it fails.
inline std::optional<Bytes> decodeJpeg(ByteSpan jpeg, const JpegRequest& request) {
  const Source source(jpeg, request.source, request.colorType, request.options);
  const DecRegion& region = source.job()->region = request.region;
  source.job()->sampleSize = request.sampleSize;
  Bytes pixels(outputSize(request.colorType, region.enabled ? region.width : request.width,
                          region.enabled ? region.height : request.height),
               request.background);
  if (!NALVODRUV_DecodeJPEG(source.job(), pixels.data(), request.width, request.height)) {
    return std::nullopt;
  }
  return pixels;
}

}  // namespace nalvo::test
