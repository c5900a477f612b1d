// What a decoder knows of its file besides the tags: orientation, maker note and IPTC block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dng/base/fingerprint.h"
#include "dng/base/orientation.h"
#include "dng/base/stream.h"
#include "dng/container/exif.h"
#include "nalvo/dng/metadata.h"

namespace nalvo::dng {

struct NalvoDngMetadata {
  void setBaseOrientation(NalvoDngOrientation orientation) { baseOrientation = orientation; }

  std::optional<NalvoDngOrientation> baseOrientation;
  std::vector<uint8_t> makerNote;
  std::vector<uint8_t> iptcBlock;
  uint64_t iptcOffset = kNoPosition;

  // Parsing leaves the rest as it is here; callers receive it all the same.
  bool isMakerNoteSafe = false;
  NalvoDngExif exif;
  std::optional<NalvoDngExif> originalExif;
  NalvoDngFingerPrint xmpDigest;
  bool xmpInSidecar = false;
  bool xmpIsNewer = false;
  std::string sourceMime;
};

// Fills all but the size and the crop. The record's two blocks are copies, for its owner to free.
void convertMetadataClass2Struct(CPNalvoDngMetadata& record, const NalvoDngMetadata& metadata);

// A diagnostic: prints up to `count` bytes of text from the stream, in lines that start "XMP: ".
void printXMP(NalvoDngStream& stream, uint32_t count);

}  // namespace nalvo::dng
