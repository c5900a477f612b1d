// The gallery's whole decode, for a caller that knows how large its pixels are.
#pragma once

#include <cstdint>

#include "core/size.h"
#include "dng/front/operations.h"
#include "nalvo/dng/functions.h"

namespace nalvo::dng {

// As NDngDecodeFile2Buf in the request's color type, except that a source whose output would not
// be of that size gives NALVO_DNG_INVALID and writes nothing.
int32_t decodeWholeToSize(const DngSource& source, void* pixels, Size size, DecodeRequest& request);

// NDngDecodeFile for a source that says where the file is: by its path, or open already.
uint8_t* decodeFileToNewBuffer(const DngSource& file, uint32_t colorType, DecodeRequest* request);

}  // namespace nalvo::dng
