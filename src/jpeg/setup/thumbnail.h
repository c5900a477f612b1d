// Finds the thumbnail inside the header of a JPEG, without building a decoder.
#pragma once

#include <cstdint>

#include "core/dec_info.h"
#include "core/export.h"
#include "core/status.h"
#include "core/stream_reader.h"
#include "nalvo/exif.h"

namespace nalvo::jpeg {

// Values of EmbeddedThumb::compression.
inline constexpr uint32_t kThumbnailUncompressed = 1;
inline constexpr uint32_t kThumbnailJpeg = 6;
inline constexpr uint32_t kThumbnailResourceJpeg = 7;

struct FileHeader {
  uint32_t width = 0;  // of the main image
  uint32_t height = 0;
  uint32_t progressive = 0;
  EmbeddedThumb thumbnail = {};  // the last one that was found
};

// Walks up to the first scan. What it found before a failure stays in `header`.
NALVO_EXPORT Status DRUVJ_ParseFileHeader(StreamReader* reader, int32_t mode, FileHeader* header);

// The same walk for a decode of `job`, whose cancel or end stops it. With a null job only the end
// of the data stops it.
Status parseFileHeader(StreamReader& reader, FileHeader& header, const DecInfo* job);

// Always fails; the walk above reads EXIF thumbnails.
NALVO_EXPORT Status DRUVJ_ParseExifThumbnail();

}  // namespace nalvo::jpeg
