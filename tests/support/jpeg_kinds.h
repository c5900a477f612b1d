// One small JPEG for each colour space and chroma layout, and decodes that must succeed.
#pragma once

#include <stdexcept>
#include <vector>

#include "support/jpeg_fixtures.h"
#include "support/pictures.h"

namespace nalvo::test {

// The name is the cjpeg switches that made the file, or "CMYK" or "YCCK" for those made by
// TurboJPEG.
struct NamedJpeg {
  std::string name;
  Bytes file;
};

inline std::vector<NamedJpeg> makeJpegs(uint32_t width, uint32_t height,
                                        std::initializer_list<const char*> switches) {
  std::vector<NamedJpeg> jpegs;
  for (const char* each : switches) jpegs.push_back({each, makeJpeg(width, height, each)});
  return jpegs;
}

inline std::vector<NamedJpeg> everyChromaLayout(uint32_t width, uint32_t height) {
  // A single pair sets the luma, and the chroma gets 1x1, so 2x2 halves the chroma both ways. The
  // last three layouts are less usual: chroma halved in width through 2x2 luma, two chroma planes
  // of different sizes, and a chroma plane finer than the luma.
  return makeJpegs(
      width, height,
      {"-sample 1x1", "-sample 2x2", "-sample 2x1", "-sample 1x2", "-sample 4x1", "-sample 1x3",
       "-sample 2x2,1x2,1x2", "-sample 2x2,2x1,1x1", "-sample 1x1,2x2,1x1"});
}

inline std::vector<NamedJpeg> everyKindOfJpeg(uint32_t width, uint32_t height) {
  std::vector<NamedJpeg> jpegs = everyChromaLayout(width, height);
  // A lone component is coded block by block whatever its factors, so 1x4 must not change how the
  // gray file is laid out.
  for (NamedJpeg& jpeg : makeJpegs(width, height,
                                   {"-grayscale", "-grayscale -sample 1x4", "-rgb", "-progressive",
                                    "-progressive -sample 2x1"})) {
    jpegs.push_back(std::move(jpeg));
  }
  jpegs.push_back({"CMYK", makeFourComponentJpeg(width, height, FourComponents::Cmyk)});
  jpegs.push_back({"YCCK", makeFourComponentJpeg(width, height, FourComponents::Ycck420)});
  return jpegs;
}

inline Bytes mustDecode(ByteSpan jpeg, const JpegRequest& request) {
  std::optional<Bytes> pixels = decodeJpeg(jpeg, request);
  // Throwing ends a test at the failed decode, so that callers can compare pixels without checking
  // for an empty result.
  if (!pixels) throw std::runtime_error("the decode failed");
  return *pixels;
}

}  // namespace nalvo::test
