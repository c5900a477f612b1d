// The TIFF structure inside an EXIF segment, written from an ExifInfo.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/export.h"
#include "nalvo/exif.h"

namespace nalvo::encode {

// How many bytes __ruv_CreateExif writes for the record.
size_t exifBodySize(const ExifInfo& exif);

// Writes the body and returns its length. A thumbnail's bytes are not part of it: the body says
// that they follow at once. DateTime, if asked for, is the local time of this call.
NALVO_EXPORT uint32_t __ruv_CreateExif(uint8_t* body, const ExifInfo* exif);

}  // namespace nalvo::encode
