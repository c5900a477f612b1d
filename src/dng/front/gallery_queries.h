// The gallery's quick looks at a DNG over any source, for callers that opened its file already.
#pragma once

#include <cstdint>

#include "dng/front/operations.h"
#include "nalvo/dng/functions.h"

namespace nalvo::dng {

// NDngParseMetaData for a file, NDngParseMetaDataBA for a buffer, once its arguments are checked.
int32_t describeForGallery(const DngSource& source, DngMetaInfo* info);

// The preview functions of nalvo/dng/functions.h, by file name or by buffer.
int32_t queryGalleryPreviewSize(const DngSource& source, uint32_t* width, uint32_t* height);
int32_t decodeGalleryPreview(const DngSource& source, uint8_t* pixels, uint32_t width,
                             uint32_t height);

}  // namespace nalvo::dng
